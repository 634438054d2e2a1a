// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <stdexcept>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "platform/core/exception.h"
#include "platform/data/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/fileicon.h"
#include "platform/ui/linklabel.h"
#include "support/navigator.h"
#include "support/qtestmain.h"
#include "support/rows.h"
#include "support/shownerrors.h"

using platform::data::FieldDef;
using platform::data::FieldType;
using platform::data::Table;
using platform::ui::DataSource;
using platform::ui::DBGrid;
using platform::ui::DBNavigator;

using platform::ui::ErrorSinkScope;
using testsupport::addColumns;
using testsupport::enabledMask;
using testsupport::loadRows;
using testsupport::RowValues;
using testsupport::ShownErrors;

namespace {

// A table shaped like the rate table, small enough to see the faults.
const std::vector<FieldDef> columns = {
    {"Kod", FieldType::String, 10, {}}, {"Birim", FieldType::Integer, 0, {}}, {"Kur", FieldType::Float, 0, "#,####0.0000"}};

// Code, unit, rate; the last row's unit and rate are null.
const std::vector<RowValues> threeRates = {{"USD", 1, 48.9008}, {"JPY", 100, 1234.56785}, {"XYZ", {}, {}}};

} // namespace

// QtTest runs each private slot as a test, in declaration order. A slot named with "_data" fills
// the rows that QFETCH reads in the slot of the same name, and initTestCase runs once before all
// of them.
class TestUi : public QObject
{
    Q_OBJECT

private slots:
    // Set once here because the message box and error sink tests below expect this display name as
    // the caption.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Selvoran")); }

    void displayText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A message that already ends in '!', '.', ')' or ',' is shown as given. One that ends in
        // a letter (Turkish letters included) or a digit gets a period. The empty message stays
        // empty.
        QTest::newRow("ends in !") << u"URL boş olamaz!"_qs << u"URL boş olamaz!"_qs;
        QTest::newRow("ends in .") << u"Bitti."_qs << u"Bitti."_qs;
        QTest::newRow("ends in a letter") << u"Hata"_qs << u"Hata."_qs;
        QTest::newRow("ends in a Turkish letter") << u"Bağlantı kesildi ş"_qs << u"Bağlantı kesildi ş."_qs;
        QTest::newRow("ends in a digit") << u"Kod 404"_qs << u"Kod 404."_qs;
        QTest::newRow("ends in ')'") << u"(x)"_qs << u"(x)"_qs;
        QTest::newRow("ends in ','") << u"a,"_qs << u"a,"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void displayText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(platform::ui::errorDisplayText(message), shown);
    }

    // Whatever a handler raises is shown once with the application's title and goes no further.
    // The icon read from files: each size from its own file (a size between from the next larger
    // file, scaled down; none larger than the largest), and a fresh image each time, none kept.
    void iconFromFilesReadsEachImageAnew()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A failed save returns an empty path, so the QVERIFY below catches it instead of a later
        // comparison.
        const auto writeImage = [&folder](int size, Qt::GlobalColor colour) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(colour);
            const QString path = folder.filePath(QStringLiteral("icon-%1.png").arg(size));
            return image.save(path) ? path : QString();
        };
        const QString small = writeImage(16, Qt::red);
        const QString large = writeImage(64, Qt::blue);
        QVERIFY(!small.isEmpty() && !large.isEmpty());
        // The sizes are given largest first, yet availableSizes is expected in ascending order.
        const QIcon icon = platform::ui::iconFromFiles({{QSize(64, 64), large}, {QSize(16, 16), small}});
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(64, 64)}));

        // Worked sizes: asking for 12 scales the red 16 file down; asking for 32 scales the blue
        // 64 file down; asking for 128 still gives 64, because nothing is scaled up.
        const struct
        {
            int asked;
            int got;
            QColor colour;
        } cases[] = {{16, 16, Qt::red}, {12, 12, Qt::red}, {32, 32, Qt::blue}, {64, 64, Qt::blue}, {128, 64, Qt::blue}};
        for (const auto &c : cases) {
            const QImage image = icon.pixmap(QSize(c.asked, c.asked)).toImage();
            QCOMPARE(image.size(), QSize(c.got, c.got));
            // The centre pixel's colour tells which file the pixmap came from.
            QCOMPARE(image.pixelColor(c.got / 2, c.got / 2), c.colour);
        }
        // Two pixmaps of the same size differ in cache key, so each request makes a new pixmap
        // instead of reusing a kept one.
        QVERIFY(icon.pixmap(QSize(64, 64)).cacheKey() != icon.pixmap(QSize(64, 64)).cacheKey());
        // An empty list gives a null icon.
        QVERIFY(platform::ui::iconFromFiles({}).isNull());
    }

    void guardedShowsEveryKindOfError()
    {
        // Collects what the error display is given while it lives, in order, so each throw below
        // can be matched to its entry.
        ShownErrors shown;

        platform::ui::guarded([] { throw platform::Exception("Transform işleminde hata oluştu!"); });
        platform::ui::guarded([] { throw std::runtime_error("disk full"); });
        // An int is neither of the exception types above and still gets the generic message.
        platform::ui::guarded([] { throw 42; });
        bool ran = false;
        // A callable that throws nothing runs and shows nothing, so three throws give exactly
        // three entries.
        platform::ui::guarded([&] { ran = true; });

        QVERIFY(ran);
        QCOMPARE(shown.size(), 3);
        for (const testsupport::Shown &s : shown)
            QCOMPARE(s.caption, u"Selvoran"_qs);
        QCOMPARE(shown[0].text, u"Transform işleminde hata oluştu!"_qs);
        // An exception of a library carries no Turkish text: never show its English what().
        QCOMPARE(shown[1].text, u"Beklenmeyen bir hata oluştu!"_qs);
        QCOMPARE(shown[2].text, u"Beklenmeyen bir hata oluştu!"_qs);
    }

    void sinkScopesNestAndRestore()
    {
        QStringList outer, inner;
        // The innermost live scope receives the messages; when it ends, the one it replaced
        // receives them again, so sinks nest like a stack.
        ErrorSinkScope a([&](const QString &, const QString &t) { outer << t; });
        {
            ErrorSinkScope b([&](const QString &, const QString &t) { inner << t; });
            platform::ui::showError(u"bir!"_qs);
        }
        platform::ui::showError(u"iki!"_qs);
        QCOMPARE(inner, QStringList{u"bir!"_qs});
        QCOMPARE(outer, QStringList{u"iki!"_qs});
    }

    // Without a sink the real message box opens: error icon, one OK button, title as caption.
    void messageBoxWithoutSink()
    {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QMessageBox::StandardButton> buttons;
        // showError blocks in the modal box's own event loop, so the check has to be queued
        // beforehand. The zero timer fires inside that loop, reads the box, and accepts it so that
        // showError can return.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton *b : box->buttons())
                buttons << box->standardButton(b);
            box->accept();
        });
        platform::ui::showError(u"Bağlantı sırasında hata oluştu!"_qs);
        QCOMPARE(caption, u"Selvoran"_qs);
        QCOMPARE(text, u"Bağlantı sırasında hata oluştu!"_qs);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    void linkLabelLooksAndReports()
    {
        QWidget window;
        platform::ui::LinkLabel label(&window);
        label.setText(u"selvoran.example"_qs);
        label.resize(100, 13);
        window.show();
        // Waits until the window is on screen, so the palette, the cursor and the mouse events
        // below apply to a shown widget.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);

        QSignalSpy clicked(&label, &platform::ui::LinkLabel::clicked);
        QSignalSpy entered(&label, &platform::ui::LinkLabel::mouseEntered);
        QSignalSpy left(&label, &platform::ui::LinkLabel::mouseLeft);

        // Enter and leave are sent straight to the label, so the signals do not depend on where
        // the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), label.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&label, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(left.size(), 1);

        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        // A right-button click does not count as a click.
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        // Pressed inside, released outside: no click.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(150, 5));
        QCOMPARE(clicked.size(), 1);
    }

    // The adapter stays a valid model through empty, fill, refill, empty and close.
    void dataSourceIsAValidModel()
    {
        // The default locale stays Turkish after this slot; the slots that compare formatted
        // numbers set their own.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        // The tester checks the model's consistency on every change and reports through QtTest, so
        // a wrong signal at any step below fails this slot.
        QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.open();
        QCOMPARE(source.rowCount(), 0);
        // The spy is made after open(), so it counts only the resets that the loads cause.
        QSignalSpy resets(&source, &QAbstractItemModel::modelReset);
        QCOMPARE(source.columnCount(), 3);
        loadRows(table, threeRates);
        QCOMPARE(resets.size(), 1); // one reset for a whole load, not one per row
        QCOMPARE(source.rowCount(), 3);
        // A second load replaces the rows instead of adding to them, going from 3 to 1.
        loadRows(table, {{"EUR", 1, 55.6307}});
        QCOMPARE(source.rowCount(), 1);
        table.emptyTable();
        QCOMPARE(source.rowCount(), 0);
        table.close();
        QCOMPARE(source.rowCount(), 0);
    }

    void dataSourceShowsTheTablesText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("jpy");
        // JPY's rate 1234.56785 under "#,####0.0000" rounds up to four decimals, grouped and
        // separated by each locale.
        QTest::newRow("tr_TR") << QLocale(QLocale::Turkish, QLocale::Turkey)
                               << QStringList{u"JPY"_qs, u"100"_qs, u"1.234,5679"_qs};
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << QStringList{u"JPY"_qs, u"100"_qs, u"1,234.5679"_qs};
    }
    void dataSourceShowsTheTablesText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, jpy);
        QLocale::setDefault(locale);
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        loadRows(table, threeRates);

        QCOMPARE(testsupport::rowTexts(source, 1), jpy);
        // Row 2 is XYZ, whose unit and rate are null.
        QCOMPARE(source.index(2, 1).data().toString(), QString()); // null shows empty
        QCOMPARE(source.index(2, 2).data().toString(), QString());
        // Text is aligned left and numbers right; the mask drops the vertical part of the
        // alignment.
        QCOMPARE(source.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        for (int c : {1, 2})
            QCOMPARE(source.index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                     Qt::AlignRight);
        // The code column cannot be edited.
        QVERIFY(!(source.flags(source.index(0, 0)) & Qt::ItemIsEditable));

        // Titles: the column's own name until set.
        QCOMPARE(source.headerData(1, Qt::Horizontal).toString(), u"Birim"_qs);
        source.setColumnTitle(0, u"Döviz Kodu"_qs);
        QCOMPARE(source.headerData(0, Qt::Horizontal).toString(), u"Döviz Kodu"_qs);

        // The indicator column: no numbers, a mark on the current row only.
        table.next();
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(source.headerData(r, Qt::Vertical).toString(), QString());
            // One next() from the first row makes row 1 current, so only that header has a
            // decoration.
            QCOMPARE(source.headerData(r, Qt::Vertical, Qt::DecorationRole).isValid(), r == 1);
        }
    }

    // The highlighted row follows the table, and a click or a key moves the table.
    void gridFollowsTheTableBothWays()
    {
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        DBGrid grid;
        grid.setDataSource(&source);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        loadRows(table, threeRates);
        // A load makes row 0 current, and the grid follows it.
        QCOMPARE(grid.currentIndex().row(), 0);
        QVERIFY(grid.selectionModel()->isRowSelected(0, {}));

        // Moving the table moves the highlight, and the old row is no longer selected.
        table.last();
        QCOMPARE(grid.currentIndex().row(), 2);
        QVERIFY(grid.selectionModel()->isRowSelected(2, {}));
        QVERIFY(!grid.selectionModel()->isRowSelected(0, {}));

        const QRect cell = grid.visualRect(source.index(1, 0));
        // A click on row 1 moves the table's current row there.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(table.currentRow(), 1);
        QVERIFY(grid.selectionModel()->isRowSelected(1, {}));

        grid.setFocus();
        // The Down key moves the table as well, from row 1 to row 2.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(table.currentRow(), 2);

        // Tab moves from cell to cell and keeps the focus in the grid.
        const int column = grid.currentIndex().column();
        // Tab moves one cell to the right instead of passing the focus to another widget.
        QTest::keyClick(&grid, Qt::Key_Tab);
        QCOMPARE(grid.currentIndex().column(), column + 1);
        QVERIFY(grid.hasFocus());

        // A reload puts the highlight back on the first row.
        loadRows(table, {{"EUR", 1, 55.6307}, {"GBP", 1, 64.0}});
        QCOMPARE(grid.currentIndex().row(), 0);
        QCOMPARE(table.currentRow(), 0);

        // No edit trigger may be set at all, so cells cannot be edited.
        QVERIFY(!(grid.editTriggers() & ~QAbstractItemView::NoEditTriggers));
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(grid.showGrid());
        // Column widths can be changed by the user.
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }

    void gridCopiesTheCurrentRow()
    {
        // The expected clipboard texts use the Turkish separators.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        DBGrid grid;
        grid.setDataSource(&source);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // A known text is put on the clipboard first, so a copy that should not happen can be
        // seen.
        QGuiApplication::clipboard()->setText(u"önceki"_qs);
        table.open();
        // The table is open but has no current row, so Ctrl+C leaves the clipboard alone.
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"önceki"_qs); // nothing to copy

        loadRows(table, threeRates);
        table.next();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        // Fields are joined by tabs and appear as the grid shows them, with the number formatted.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"JPY\t100\t1.234,5679"_qs);
        table.next();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        // Null fields are empty, but their tabs stay, so the columns still line up.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"XYZ\t\t"_qs);

        // Pasted into a spreadsheet, a text that starts like a formula must stay text; a negative
        // number stays a number, and a tab inside a text must not open another column.
        loadRows(table, {{"=1+1", -1, -2.25}, {"+cmd|'/C", 1, 1.0}, {"@A\tB", {}, {}}});
        // currentRowText gives the same form that Ctrl+C copies, as the row after this shows. A
        // leading '=', '+' or '@' gets a quote put before it. The negative numbers -1 and -2,2500
        // get none. The tab inside "@A\tB" becomes a blank.
        QCOMPARE(grid.currentRowText(), u"'=1+1\t-1\t-2,2500"_qs);
        table.next();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"'+cmd|'/C\t1\t1,0000"_qs);
        table.next();
        QCOMPARE(grid.currentRowText(), u"'@A B\t\t"_qs);
    }

    void navigatorEnablesByPosition_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("moveTo"); // -1: stay where the load left it
        // One character per button in this order, '1' for enabled. Only the middle row enables all
        // five, and an open table with zero or one row enables only refresh.
        QTest::addColumn<QString>("mask"); // first, prior, next, last, refresh
        QTest::newRow("closed") << -1 << -1 << u"00000"_qs;
        QTest::newRow("open, empty") << 0 << -1 << u"00001"_qs;
        QTest::newRow("one row") << 1 << -1 << u"00001"_qs;
        QTest::newRow("first of three") << 3 << 0 << u"00111"_qs;
        QTest::newRow("middle of three") << 3 << 1 << u"11111"_qs;
        QTest::newRow("last of three") << 3 << 2 << u"11001"_qs;
    }
    void navigatorEnablesByPosition()
    {
        QFETCH(int, rows);
        QFETCH(int, moveTo);
        QFETCH(QString, mask);
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        DBNavigator nav;
        nav.setDataSource(&source);
        // A negative count never loads, so the table stays closed; otherwise the first rows of
        // threeRates are loaded.
        if (rows >= 0)
            loadRows(table, std::vector<RowValues>(threeRates.begin(), threeRates.begin() + rows));
        if (moveTo >= 0)
            table.moveTo(moveTo);
        // enabledMask reads the five buttons into the same string form as the data column.
        QCOMPARE(enabledMask(nav), mask);
    }

    void navigatorMovesTheTable()
    {
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        DBNavigator nav;
        nav.setDataSource(&source);
        nav.resize(125, 25);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        loadRows(table, threeRates);

        QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
        QCOMPARE(table.currentRow(), 1);
        QTest::mouseClick(nav.button(DBNavigator::Last), Qt::LeftButton);
        QCOMPARE(table.currentRow(), 2);
        // At the last row, next and last are off.
        QCOMPARE(enabledMask(nav), u"11001"_qs);
        QTest::mouseClick(nav.button(DBNavigator::Prior), Qt::LeftButton);
        QCOMPARE(table.currentRow(), 1);
        QTest::mouseClick(nav.button(DBNavigator::First), Qt::LeftButton);
        QCOMPARE(table.currentRow(), 0);
        // At the first row, first and prior are off.
        QCOMPARE(enabledMask(nav), u"00111"_qs);

        // The five buttons share the bar and each is told apart by name.
        QStringList names;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            QToolButton *b = nav.button(static_cast<DBNavigator::Button>(i));
            QVERIFY(b->autoRaise());
            // Each button lies wholly inside the navigator's own rectangle.
            QVERIFY(nav.rect().contains(b->geometry()));
            QVERIFY(!b->icon().isNull());
            // The tooltip and the accessible name are the same text, so the names below serve
            // both.
            QCOMPARE(b->toolTip(), b->accessibleName());
            names << b->accessibleName();
        }
        QCOMPARE(names, (QStringList{u"İlk kayıt"_qs, u"Önceki kayıt"_qs, u"Sonraki kayıt"_qs, u"Son kayıt"_qs,
                                     u"Verileri yenile"_qs}));

        // One tab stop, whose focus is one of its enabled buttons: the arrows move it over the
        // disabled ones, Home and End go to the ends, Space and Enter press the focused one, and a
        // button going off under the focus hands it to the nearest enabled one.
        QApplication::setActiveWindow(&nav);
        // Waits until the window is active, so the key events reach the focused button.
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        // Row 1 is a middle row, so all five buttons start enabled.
        table.moveTo(1);
        nav.chooseButton(DBNavigator::First);
        QCOMPARE(QApplication::focusWidget(), nav.button(DBNavigator::First));
        // Sends the key to whatever widget has focus now and returns the button that holds the
        // focus afterwards.
        const auto key = [&nav](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k);
            return nav.focusedButton();
        };
        // Right moves from First to Prior, then to Next.
        QCOMPARE(key(Qt::Key_Right), DBNavigator::Prior);
        QCOMPARE(key(Qt::Key_Right), DBNavigator::Next);
        QCOMPARE(key(Qt::Key_Space), DBNavigator::Refresh); // at the last row, next and last go off
        QCOMPARE(table.currentRow(), 2);
        QCOMPARE(QApplication::focusWidget(), nav.button(DBNavigator::Refresh));
        // Left from Refresh passes over the disabled Last and Next and lands on Prior.
        QCOMPARE(key(Qt::Key_Left), DBNavigator::Prior);
        // Return presses Prior, moving from row 2 to row 1. Prior stays enabled, so the focus
        // stays on it.
        QCOMPARE(key(Qt::Key_Return), DBNavigator::Prior);
        QCOMPARE(table.currentRow(), 1);
        // End goes to the last enabled button, Refresh; Home goes to First.
        QCOMPARE(key(Qt::Key_End), DBNavigator::Refresh);
        QCOMPARE(key(Qt::Key_Home), DBNavigator::First);
        // Left from First, the leftmost button, goes round to Refresh.
        QCOMPARE(key(Qt::Key_Left), DBNavigator::Refresh);
        QCOMPARE(QApplication::focusWidget(), nav.button(DBNavigator::Refresh));
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            const QToolButton *b = nav.button(DBNavigator::Button(i));
            // Only the button holding the focus, Refresh at this point, takes Tab focus, so the
            // bar is a single tab stop.
            QCOMPARE(b->focusPolicy(), i == DBNavigator::Refresh ? Qt::TabFocus : Qt::NoFocus);
        }
    }

    // The table has nothing to reload from: refresh is refused through the error display, and
    // the rows and position stay.
    void navigatorRefreshIsRefused()
    {
        ShownErrors shown;
        // The table's name is the prefix of the refusal message.
        Table table("CDSKurlar");
        addColumns(table, columns);
        DataSource source(table);
        DBNavigator nav;
        nav.setDataSource(&source);
        table.open();

        // Even an open, empty table refuses refresh.
        nav.press(DBNavigator::Refresh);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(u"CDSKurlar: "_qs));

        loadRows(table, threeRates);
        table.next();
        nav.press(DBNavigator::Refresh);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, u"CDSKurlar: Must apply updates before refreshing data."_qs);
        // The refusal leaves the three rows and the current row 1 as they were.
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.currentRow(), 1);
    }
};

SELVORAN_QTEST_MAIN(TestUi)
#include "tst_ui.moc"
