// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The data controls as keyboard users, screen readers and dark themes meet them: leaving the grid
// by Tab, the grid's accessible table (empty and filled), tooltips of cut-off cells, the link, the
// navigator and the status label from the keyboard and through their accessible interfaces, and
// the inks of glyphs and the link under light and dark palettes. Headless: what Qt's accessibility
// API answers when asked; the events it sends need its AT-SPI bridge (tests/window).
#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/data/table.h"
#include "platform/ui/contrast.h"
#include "platform/ui/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/linklabel.h"
#include "platform/ui/statuslabel.h"
#include "support/palettes.h"
#include "support/qtestmain.h"
#include "support/rows.h"

using platform::data::FieldDef;
using platform::data::FieldType;
using platform::data::Table;
using platform::ui::contrastRatio;
using platform::ui::DataSource;
using platform::ui::DBGrid;
using platform::ui::DBNavigator;
using platform::ui::LinkLabel;
using testsupport::addColumns;
using testsupport::darkPalette;
using testsupport::grabbed;
using testsupport::inkContrast;
using testsupport::lightPalette;
using testsupport::loadRows;
using testsupport::RowValues;

namespace {

// A small table: a code, a name that may be long, a number.
const std::vector<FieldDef> columns = {
    {"Kod", FieldType::String, 10, {}}, {"Ad", FieldType::String, 80, {}}, {"Birim", FieldType::Integer, 0, {}}};

const std::vector<RowValues> threeRates = {{"USD", "ABD DOLARI", 1},
                                           {"AED", "BİRLEŞİK ARAP EMİRLİKLERİ DİRHEMİ", 1},
                                           {"JPY", "JAPON YENİ", 1}};

// A grid between two line edits, so there is somewhere to go on either side.
struct GridWindow
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    DBGrid *grid = new DBGrid(&window);
    QLineEdit *after = new QLineEdit(&window);
    Table table{"T"};
    DataSource source{addColumns(table, columns)};

    GridWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setDataSource(&source);
        window.resize(500, 300);
    }
    ~GridWindow() { grid->setDataSource(nullptr); }
    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    QPoint cell() const { return {grid->currentIndex().row(), grid->currentIndex().column()}; }
};

} // namespace

class TestUiAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void cleanup() { QApplication::setPalette(lightPalette()); }

    void inkHelpers_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("keptAsIs");
        QTest::newRow("black on light grey") << QColor(Qt::black) << QColor(0xef, 0xef, 0xef) << true;
        QTest::newRow("blue link on light grey") << QColor(Qt::blue) << QColor(0xef, 0xef, 0xef) << true;
        QTest::newRow("blue link on dark grey") << QColor(Qt::blue) << QColor(0x42, 0x42, 0x45) << false;
        QTest::newRow("mid blue link on dark grey") << QColor(0x09, 0x86, 0xd3) << QColor(0x42, 0x42, 0x45) << false;
        QTest::newRow("light grey on white") << QColor(0xcc, 0xcc, 0xcc) << QColor(Qt::white) << false;
        QTest::newRow("grey on mid grey") << QColor(0x80, 0x80, 0x80) << QColor(0x76, 0x76, 0x76) << false;
    }
    // An ink is made readable only when it is not, and then just so: 4.5:1, towards the side
    // that has room, keeping its hue.
    void inkHelpers()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, background);
        QFETCH(bool, keptAsIs);
        const QColor readable = platform::ui::readableInk(ink, background);
        QCOMPARE(readable == ink, keptAsIs);
        QVERIFY2(contrastRatio(readable, background) >= 4.5, qPrintable(readable.name()));
        if (!keptAsIs) {
            QVERIFY2(contrastRatio(readable, background) < 4.6, qPrintable(readable.name()));
            if (ink.hsvHue() >= 0)
                QVERIFY(qAbs(readable.hsvHue() - ink.hsvHue()) <= 2);
        }

        // Disabled ink: the palette's when it is fainter, else the enabled one faded; fainter
        // either way, and still there.
        for (const QColor &disabled : {readable, background, QColor(Qt::gray), QColor(Qt::white), QColor(Qt::black)}) {
            const double faint = contrastRatio(platform::ui::fainterInk(disabled, readable, background), background);
            QVERIFY2(faint <= 0.75 * contrastRatio(readable, background), qPrintable(disabled.name()));
            QVERIFY2(faint >= 1.3, qPrintable(disabled.name()));
        }
        QCOMPARE(platform::ui::fainterInk(QColor(0xbe, 0xbe, 0xbe), Qt::black, QColor(0xef, 0xef, 0xef)),
                 QColor(0xbe, 0xbe, 0xbe));
    }

    // Tab walks every cell once, in order, and leaves on the last; Shift+Tab the same backwards.
    void gridTabWalksEachCellThenLeaves()
    {
        GridWindow w;
        QVERIFY(w.showActive());
        loadRows(w.table, threeRates);
        const int cells = 3 * 3;

        w.grid->setFocus();
        w.grid->setCurrentIndex(w.source.index(0, 0));
        for (int i = 1; i < cells; ++i) {
            QTest::keyClick(w.grid, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w.grid);
            QCOMPARE(w.cell(), QPoint(i / 3, i % 3));
        }
        QTest::keyClick(w.grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.after);
        QCOMPARE(w.table.currentRow(), 2); // leaving moves nothing

        w.grid->setFocus();
        for (int i = cells - 2; i >= 0; --i) {
            QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), w.grid);
            QCOMPARE(w.cell(), QPoint(i / 3, i % 3));
        }
        QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.before);
    }

    void gridWaysOut_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("forward");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+Tab in the middle") << 3 << int(Qt::Key_Tab) << ctrl << true;
        // X11 reports Ctrl+Shift+Tab as Backtab, other sources as Tab with Shift.
        QTest::newRow("Ctrl+Shift+Tab as Backtab") << 3 << int(Qt::Key_Backtab) << (ctrl | shift) << false;
        QTest::newRow("Ctrl+Shift+Tab as Tab") << 3 << int(Qt::Key_Tab) << (ctrl | shift) << false;
        QTest::newRow("Tab, empty grid") << 0 << int(Qt::Key_Tab) << 0 << true;
        QTest::newRow("Shift+Tab, empty grid") << 0 << int(Qt::Key_Backtab) << shift << false;
        QTest::newRow("Ctrl+Tab, empty grid") << 0 << int(Qt::Key_Tab) << ctrl << true;
    }
    void gridWaysOut()
    {
        QFETCH(int, rows);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, forward);
        GridWindow w;
        QVERIFY(w.showActive());
        loadRows(w.table, std::vector<RowValues>(threeRates.begin(), threeRates.begin() + rows));
        w.grid->setFocus();
        if (rows > 0)
            w.grid->setCurrentIndex(w.source.index(1, 1));
        QTest::keyClick(w.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget(), forward ? w.after : w.before);
        if (rows > 0)
            QCOMPARE(w.cell(), QPoint(1, 1));
    }

    // The accessible table answers from the model as it is: columns and titles with no rows, no
    // cell (and no warning) outside the table, whole cells numbered as Qt's table views number
    // them in their events, and new cells after a reload.
    void gridAccessibleTable()
    {
        GridWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // From here on, any warning (Qt's own table complains of cells asked for outside it) fails.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        w.table.open();

        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w.grid);
        QVERIFY(grid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->columnDescription(1), u"Ad"_qs);
        for (const QPoint &outside : {QPoint(0, 0), QPoint(0, 2), QPoint(-1, 0), QPoint(0, 3), QPoint(5, 1)})
            QVERIFY(!table->cellAt(outside.x(), outside.y()));
        QCOMPARE(grid->childCount(), 4); // the corner and three titles
        QCOMPARE(grid->child(0)->role(), QAccessible::Pane);
        QCOMPARE(grid->child(2)->role(), QAccessible::ColumnHeader);
        QCOMPARE(grid->child(2)->text(QAccessible::Name), u"Ad"_qs);
        QVERIFY(!grid->child(4));
        QVERIFY(!grid->focusChild() || grid->focusChild() == grid);

        loadRows(w.table, threeRates);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(grid->childCount(), 4 * 4);
        QAccessibleInterface *cell = table->cellAt(1, 1);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), u"BİRLEŞİK ARAP EMİRLİKLERİ DİRHEMİ"_qs);
        QCOMPARE(cell->parent(), grid);
        QCOMPARE(grid->indexOfChild(cell), (1 + 1) * (3 + 1) + 1 + 1);
        QCOMPARE(grid->child(10), cell);
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), 1);
        QCOMPARE(place->columnIndex(), 1);
        QCOMPARE(place->table(), grid);
        QCOMPARE(place->columnHeaderCells().size(), 1);
        QCOMPARE(place->columnHeaderCells().constFirst()->text(QAccessible::Name), u"Ad"_qs);
        QCOMPARE(place->rowHeaderCells().constFirst()->role(), QAccessible::RowHeader);
        QVERIFY(!cell->state().selected);
        QVERIFY(table->cellAt(0, 1)->state().selected); // the current row
        QCOMPARE(table->selectedRows(), QList<int>{0});

        // Selecting a row moves the table there, as a click does.
        QVERIFY(table->selectRow(2));
        QCOMPARE(w.table.currentRow(), 2);
        QVERIFY(!table->selectRow(3));
        QCOMPARE(w.table.currentRow(), 2);

        // The focused cell is the current one.
        w.grid->setFocus();
        QTRY_VERIFY(w.grid->hasFocus());
        QAccessibleInterface *focused = grid->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->tableCellInterface()->rowIndex(), 2);
        QVERIFY(focused->state().focused);
        QVERIFY(!cell->state().focused);

        // A reload drops the cells of rows that went and gives new ones to the rows there are.
        loadRows(w.table, {{"EUR", "EURO", 1}});
        QVERIFY(!cell->isValid());
        QVERIFY(!table->cellAt(1, 1));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), u"EUR"_qs);
        QCOMPARE(table->cellAt(0, 0)->tableCellInterface()->rowIndex(), 0);
    }

    // A cut-off cell shows its whole text as a tooltip; a cell that fits shows none. Screen
    // readers read the whole text either way.
    void cutOffCellShowsItsTextAsTooltip()
    {
        GridWindow w;
        QVERIFY(w.showActive());
        loadRows(w.table, threeRates);
        w.grid->setColumnWidth(1, 120);
        const QString whole = u"BİRLEŞİK ARAP EMİRLİKLERİ DİRHEMİ"_qs;
        QVERIFY(w.grid->fontMetrics().horizontalAdvance(whole) > 120);

        const auto hover = [&](int row, int column) {
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            const QRect rect = w.grid->visualRect(w.source.index(row, column));
            QHelpEvent help(QEvent::ToolTip, rect.center(), w.grid->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(w.grid->viewport(), &help);
        };
        hover(1, 1);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), whole);
        hover(0, 1); // "ABD DOLARI" fits
        QVERIFY(!QToolTip::isVisible());
        w.grid->setColumnWidth(1, w.grid->fontMetrics().horizontalAdvance(whole) + 40);
        hover(1, 1); // fits once the column is wide enough
        QVERIFY(!QToolTip::isVisible());

        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w.grid);
        w.grid->setColumnWidth(1, 60);
        QCOMPARE(grid->tableInterface()->cellAt(1, 1)->text(QAccessible::Name), whole);
        QToolTip::hideText();
    }

    void cellNotesMarkAndDescribeACell_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
        QPalette faint = lightPalette();
        faint.setColor(QPalette::Text, QColor(0xb0, 0xb0, 0xb0)); // 2.1:1 on white
        QTest::newRow("a faint text colour") << faint;
    }
    // A note gives its cell a mark drawn beside the text, in an ink that stands out from the cell's
    // face (a selected row's too) by at least 3:1, green for up and red for down, and told apart
    // by shape as well; the cell's tooltip is its value with the note's text under it, its
    // accessible name the value with the note's brief words, its accessible description the
    // note's text, while what is copied stays the value. New rows drop the notes.
    void cellNotesMarkAndDescribeACell()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        GridWindow w;
        QVERIFY(w.showActive());
        loadRows(w.table, threeRates);
        const QString up = u"Önceki bülten 25.09.2026: 0 — değişim +1"_qs;
        w.source.setCellNotes({{0, 2, platform::ui::CellMark::Up, up, u"yükseldi: +1"_qs},
                               {1, 2, platform::ui::CellMark::Down, u"aşağı"_qs, {}},
                               {2, 2, platform::ui::CellMark::None, u"değişim yok"_qs, {}},
                               {7, 2, platform::ui::CellMark::Up, u"no such row"_qs, {}}});
        QCOMPARE(w.source.index(0, 2).data(platform::ui::CellMarkRole).toInt(), int(platform::ui::CellMark::Up));
        QVERIFY(!w.source.index(0, 1).data(platform::ui::CellMarkRole).isValid());

        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(w.grid);
        QAccessibleInterface *cell = grid->tableInterface()->cellAt(0, 2);
        QCOMPARE(cell->text(QAccessible::Name), u"1 — yükseldi: +1"_qs);
        QCOMPARE(cell->text(QAccessible::Description), up);
        QCOMPARE(grid->tableInterface()->cellAt(1, 2)->text(QAccessible::Name), u"1"_qs); // no brief words
        QCOMPARE(grid->tableInterface()->cellAt(0, 1)->text(QAccessible::Description), QString());
        QCOMPARE(w.grid->currentRowText(), u"USD\tABD DOLARI\t1"_qs);

        const QRect first = w.grid->visualRect(w.source.index(0, 2));
        QHelpEvent help(QEvent::ToolTip, first.center(), w.grid->viewport()->mapToGlobal(first.center()));
        QApplication::sendEvent(w.grid->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), u"1\n"_qs + up);
        QToolTip::hideText();

        // The mark's room: the cell's left edge, inside the grid lines.
        const QImage image = w.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto markArea = [&](int row) {
            const QRect rect = w.grid->visualRect(w.source.index(row, 2));
            return QRect(rect.left() + 1, rect.top() + 1, 10, rect.height() - 2);
        };
        for (int row : {0, 1}) { // on the selected row's face, then on the plain one
            const double contrast = inkContrast(image, markArea(row));
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(contrast)));
        }
        // The ink itself, where it covers whole pixels: the mark's most contrasting one.
        const auto inkOf = [&](int row) {
            const QRect area = markArea(row);
            const QColor face(image.pixel(area.topLeft()));
            QColor ink = face;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (contrastRatio(QColor(image.pixel(x, y)), face) > contrastRatio(ink, face))
                        ink = QColor(image.pixel(x, y));
            return ink;
        };
        const QColor green = inkOf(0);
        const QColor red = inkOf(1);
        QVERIFY2(green.green() > green.red() && green.green() > green.blue(), qPrintable(green.name()));
        QVERIFY2(red.red() > red.green() && red.red() > red.blue(), qPrintable(red.name()));
        QCOMPARE(inkContrast(image, markArea(2)), 1.0); // no mark where nothing moved
        // Up is widest at its foot, down at its head.
        const auto inkRows = [&](int row) {
            const QRect area = markArea(row);
            const QRgb face = image.pixel(area.topLeft());
            QList<int> widths;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                int ink = 0;
                for (int x = area.left(); x <= area.right(); ++x)
                    ink += contrastRatio(QColor(image.pixel(x, y)), QColor(face)) >= 1.5 ? 1 : 0;
                if (ink > 0)
                    widths << ink;
            }
            return widths;
        };
        const QList<int> upRows = inkRows(0);
        const QList<int> downRows = inkRows(1);
        QVERIFY(upRows.size() >= 3 && downRows.size() >= 3);
        QVERIFY2(upRows.last() > upRows.first(), qPrintable(QString::number(upRows.size())));
        QVERIFY(downRows.first() > downRows.last());

        loadRows(w.table, threeRates);
        QVERIFY(!w.source.index(0, 2).data(Qt::ToolTipRole).isValid());
        QCOMPARE(grid->tableInterface()->cellAt(0, 2)->text(QAccessible::Description), QString());
    }

    void markInksStandOutInColour_data()
    {
        QTest::addColumn<QColor>("face");
        const QPalette light = lightPalette();
        const QPalette dark = darkPalette();
        const struct
        {
            const char *palette;
            const QPalette *colours;
        } palettes[] = {{"light", &light}, {"dark", &dark}};
        for (const auto &p : palettes) {
            for (const auto &[role, name] : {std::pair{QPalette::Base, "cell"},
                                             std::pair{QPalette::AlternateBase, "alternate cell"},
                                             std::pair{QPalette::Highlight, "highlighted row"}}) {
                for (const auto group : {QPalette::Active, QPalette::Inactive})
                    QTest::addRow("%s, %s%s", p.palette, name, group == QPalette::Active ? "" : ", inactive")
                        << p.colours->color(group, role);
            }
        }
        // Faces that leave a green or a red no room as it is.
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("green highlight") << QColor(0x2e, 0x9d, 0x4f);
        QTest::newRow("red highlight") << QColor(0xd0, 0x30, 0x28);
        QTest::newRow("mid grey") << QColor(0x77, 0x77, 0x77);
    }
    // The marks' inks on each face the grid paints cells on, light and dark: 3:1 or more against
    // it, a rise green and a fall red (their strongest channel), however far they had to move.
    void markInksStandOutInColour()
    {
        QFETCH(QColor, face);
        const QColor rise = platform::ui::cellMarkInk(platform::ui::CellMark::Up, face);
        const QColor fall = platform::ui::cellMarkInk(platform::ui::CellMark::Down, face);
        QVERIFY2(contrastRatio(rise, face) >= 3.0, qPrintable(rise.name()));
        QVERIFY2(contrastRatio(fall, face) >= 3.0, qPrintable(fall.name()));
        QVERIFY2(rise.green() > rise.red() && rise.green() > rise.blue(), qPrintable(rise.name()));
        QVERIFY2(fall.red() > fall.green() && fall.red() > fall.blue(), qPrintable(fall.name()));
    }

    // The link takes the focus in tab order, shows it, opens on Enter or Space, and screen readers
    // meet a focusable link with a press action.
    void linkFromTheKeyboard()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *link = new LinkLabel(&window);
        link->setText(u"selvoran.example"_qs);
        edit->setGeometry(0, 0, 100, 20);
        link->setGeometry(0, 30, 120, 16);
        window.resize(200, 60);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QImage unfocused = grabbed(*link);

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link);
        QVERIFY(grabbed(*link) != unfocused); // the focus frame

        QSignalSpy clicked(link, &LinkLabel::clicked);
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(link, Qt::Key_Space);
        QCOMPARE(clicked.size(), 3);
        QTest::keyClick(link, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(link, Qt::Key_A);
        QCOMPARE(clicked.size(), 3);

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(iface->role(), QAccessible::Link);
        QCOMPARE(iface->text(QAccessible::Name), u"selvoran.example"_qs);
        const QAccessible::State state = iface->state();
        QVERIFY(state.focusable && state.focused && state.linked);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.size(), 4);
        link->setAccessibleName(u"Ana sayfa"_qs);
        QCOMPARE(iface->text(QAccessible::Name), u"Ana sayfa"_qs);
    }

    // Tab into the navigator gives the focus to one of its enabled buttons, which says so to
    // screen readers (the bar itself never holds it); Enter or Space presses it, and its press
    // and focus actions work as the keys do.
    void navigatorButtonsReportFocus()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *nav = new DBNavigator(&window);
        edit->setGeometry(0, 0, 100, 20);
        nav->setGeometry(0, 30, 125, 25);
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        nav->setDataSource(&source);
        loadRows(table, threeRates); // at the first row: first and prior are off
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(nav);
        QCOMPARE(bar->role(), QAccessible::ToolBar);
        QList<QAccessibleInterface *> buttons;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            buttons << QAccessible::queryAccessibleInterface(nav->button(DBNavigator::Button(i)));
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            QAccessibleInterface *b = buttons[i];
            QCOMPARE(b->state().focusable, i != DBNavigator::First && i != DBNavigator::Prior);
            QCOMPARE(b->role(), QAccessible::Button);
            QCOMPARE(b->text(QAccessible::Description), QString()); // the tooltip says the name again
        }
        const auto focusedButtons = [&] {
            QStringList names;
            for (QAccessibleInterface *b : buttons) {
                if (b->state().focused)
                    names << b->text(QAccessible::Name);
            }
            return names;
        };
        QCOMPARE(focusedButtons(), QStringList());

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), nav->button(DBNavigator::Next));
        QVERIFY(!bar->state().focused);
        QCOMPARE(focusedButtons(), QStringList{u"Sonraki kayıt"_qs});
        QCOMPARE(bar->focusChild(), buttons[DBNavigator::Next]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(table.currentRow(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(table.currentRow(), 2);
        QCOMPARE(focusedButtons(), QStringList{u"Verileri yenile"_qs}); // next went off under it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(focusedButtons(), QStringList{u"Önceki kayıt"_qs});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(table.currentRow(), 1);

        buttons[DBNavigator::First]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(table.currentRow(), 0);
        QCOMPARE(focusedButtons(), QStringList{u"Sonraki kayıt"_qs});
        buttons[DBNavigator::Last]->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(nav->focusedButton(), DBNavigator::Last);
        QCOMPARE(focusedButtons(), QStringList{u"Son kayıt"_qs});
        QCOMPARE(QApplication::focusWidget(), nav->button(DBNavigator::Last));

        // Back in from the box: the button last chosen.
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(focusedButtons(), QStringList());
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), nav->button(DBNavigator::Last));
        nav->setDataSource(nullptr);
    }

    // The status label is named by what it shows, and by its purpose while it shows nothing.
    void statusLabelIsNamedByItsText()
    {
        platform::ui::StatusLabel label;
        label.setPurpose(u"Bülten tarihi ve numarası"_qs);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
        QCOMPARE(iface->text(QAccessible::Name), u"Bülten tarihi ve numarası"_qs);
        QCOMPARE(iface->text(QAccessible::Description), u"Bülten tarihi ve numarası"_qs);
        label.setText(u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(label.text(), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(iface->text(QAccessible::Name), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(iface->text(QAccessible::Description), u"Bülten tarihi ve numarası"_qs);
        label.setText(QString());
        QCOMPARE(iface->text(QAccessible::Name), u"Bülten tarihi ve numarası"_qs);
    }

    void inksFollowThePalette_data()
    {
        QTest::addColumn<QPalette>("first");
        QTest::addColumn<QPalette>("then");
        QTest::newRow("light") << lightPalette() << lightPalette();
        QTest::newRow("dark") << darkPalette() << darkPalette();
        QTest::newRow("light, then dark") << lightPalette() << darkPalette();
        QTest::newRow("dark, then light") << darkPalette() << lightPalette();
    }
    // Glyphs and the link are drawn from the palette in force when they are drawn: enabled
    // glyphs, the current-row mark and the link stand out by at least 4.5:1, disabled glyphs
    // visibly less but still visibly.
    void inksFollowThePalette()
    {
        QFETCH(QPalette, first);
        QFETCH(QPalette, then);
        QWidget window;
        window.setAutoFillBackground(true);
        window.setBackgroundRole(QPalette::Button);
        window.setPalette(first);
        auto *nav = new DBNavigator(&window);
        nav->setGeometry(10, 10, 125, 25);
        auto *link = new LinkLabel(&window);
        QFont big = link->font();
        big.setPixelSize(40); // strokes wide enough to show the ink itself, not its antialiased edges
        link->setFont(big);
        link->setText(u"selvoran"_qs);
        link->setGeometry(10, 50, 220, 50);
        auto *grid = new DBGrid(&window);
        grid->setGeometry(10, 110, 300, 120);
        Table table("T");
        addColumns(table, columns);
        DataSource source(table);
        nav->setDataSource(&source);
        grid->setDataSource(&source);
        loadRows(table, threeRates); // at the first row: first and prior disabled, the rest enabled
        window.resize(330, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setPalette(then);

        const QImage image = grabbed(window);
        const auto contrastOf = [&](QWidget *w) {
            return inkContrast(image, QRect(w->mapTo(&window, QPoint()), w->size()));
        };
        double weakestEnabled = 21.0;
        double strongestDisabled = 1.0;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            QToolButton *button = nav->button(DBNavigator::Button(i));
            const double contrast = contrastOf(button);
            if (button->isEnabled())
                weakestEnabled = std::min(weakestEnabled, contrast);
            else
                strongestDisabled = std::max(strongestDisabled, contrast);
        }
        QVERIFY2(weakestEnabled >= 4.5, qPrintable(QString::number(weakestEnabled)));
        QVERIFY2(strongestDisabled <= 0.75 * weakestEnabled && strongestDisabled >= 1.3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(strongestDisabled).arg(weakestEnabled)));
        const double linkContrast = contrastOf(link);
        QVERIFY2(linkContrast >= 4.5, qPrintable(QString::number(linkContrast)));

        // The mark sits in the indicator cell of the current row.
        QHeaderView *indicator = grid->verticalHeader();
        const QRect section(indicator->mapTo(&window, QPoint(0, indicator->sectionViewportPosition(0))),
                            QSize(indicator->width(), indicator->sectionSize(0)));
        const double markContrast = inkContrast(image, section.adjusted(1, 1, -1, -1));
        QVERIFY2(markContrast >= 4.5, qPrintable(QString::number(markContrast)));

        nav->setDataSource(nullptr);
        grid->setDataSource(nullptr);
    }
};

SELVORAN_QTEST_MAIN(TestUiAccess)
#include "tst_uiaccess.moc"
