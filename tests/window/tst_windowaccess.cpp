// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The window for people who do not use a mouse or do not see the screen, and under dark themes:
// the whole focus cycle from the keyboard, what screen readers are told, and the window drawn
// under a light and a dark palette. Headless, except accessibilityEvents: Qt sends accessibility
// events only while a screen reader bridge is on, so that test runs under tests/support/with-atspi
// (its own CTest entry) and is skipped elsewhere. No request leaves the process: the rates are
// loaded from a fixture and the start-up fetch never runs.
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/startup.h"
#include "main/mainunit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/errordisplay.h"
#include "platform/ui/linklabel.h"
#include "support/fixtures.h"
#include "support/palettes.h"
#include "support/qtestmain.h"
#include "support/shownerrors.h"
#include "support/windowtest.h"

using platform::ui::DBNavigator;
using testsupport::darkPalette;
using testsupport::grabbed;
using testsupport::inkContrast;
using testsupport::lightPalette;

namespace {

// 21 currencies, bulletin 28.09.2026 (2026/182).
const std::string &todayDocument()
{
    static const std::string document = testsupport::readFixture("today.xml");
    return document;
}
constexpr int kTodayRows = 21;
constexpr int kColumns = 7;

// A rates document without currencies: it empties the table.
constexpr char kEmptyDocument[] = R"(<Tarih_Date Tarih="01.10.2026" Bulten_No="2026/185"/>)";

// What Qt told the screen reader bridge, recorded by an update handler.
struct Told
{
    QAccessible::Event type;
    QObject *object;
    QString name;
};
std::vector<Told> told;

void record(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    told.push_back({event->type(), event->object(), iface ? iface->text(QAccessible::Name) : QString()});
}

} // namespace

// Stands in for the desktop's URL opener (QDesktopServices calls open by name).
class UrlOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

class TestWindowAccess : public QObject
{
    Q_OBJECT

private:
    testsupport::ShownErrors m_shown;

    static std::unique_ptr<TSelvoranForm> quietForm() { return windowtest::quietForm(); }
    static bool showAndActivate(TSelvoranForm &form) { return windowtest::showAndActivate(form); }
    static QWidget *pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void init() { m_shown.clear(); }
    void cleanup()
    {
        QApplication::setPalette(lightPalette());
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.texts().join(u'\n')));
    }

    void keyboardReachesEveryControl_data()
    {
        QTest::addColumn<bool>("withRates");
        QTest::newRow("rates shown") << true;
        QTest::newRow("grid empty") << false;
    }
    // URL box, Getir, grid (every cell, Tab by Tab), navigator, link and round again, forwards
    // and backwards, and each of them works from the keyboard.
    void keyboardReachesEveryControl()
    {
        QFETCH(bool, withRates);
        auto form = quietForm();
        if (withRates)
            form->LoadRates(todayDocument());
        QVERIFY(showAndActivate(*form));
        const int cells = withRates ? kTodayRows * kColumns : 0;
        // The navigator's focus is one of its buttons.
        QWidget *navigator = form->DBNavigator1;
        const auto inNavigator = [navigator](QWidget *w) { return w && w->parentWidget() == navigator ? navigator : w; };

        form->EditURL->setFocus();
        QCOMPARE(pressOnFocus(Qt::Key_Tab), form->ButtonFetch);
        QCOMPARE(pressOnFocus(Qt::Key_Tab), form->DBGridKurlar);
        for (int moves = 1; moves < cells; ++moves)
            QVERIFY2(pressOnFocus(Qt::Key_Tab) == form->DBGridKurlar, qPrintable(QString::number(moves)));
        QCOMPARE(inNavigator(pressOnFocus(Qt::Key_Tab)), navigator);
        QCOMPARE(pressOnFocus(Qt::Key_Tab), form->LabelHome);
        QCOMPARE(pressOnFocus(Qt::Key_Tab), form->EditURL);

        QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->LabelHome);
        QCOMPARE(inNavigator(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier)), navigator);
        QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->DBGridKurlar);
        if (withRates) {
            // Back in on the last cell; Shift+Tab walks back, Ctrl+Shift+Tab leaves at once.
            QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->DBGridKurlar);
            QCOMPARE(form->DBGridKurlar->currentIndex().column(), kColumns - 2);
            QCOMPARE(inNavigator(pressOnFocus(Qt::Key_Tab, Qt::ControlModifier)), navigator);
            QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->DBGridKurlar);
            QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), form->ButtonFetch);
        } else {
            QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->ButtonFetch);
        }
        QCOMPARE(pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier), form->EditURL);

        // The navigator and the link act on Enter. An empty table leaves the navigator only its
        // refresh button, which the window's table refuses.
        form->CDSKurlar.first();
        form->DBNavigator1->setFocus();
        QCOMPARE(inNavigator(pressOnFocus(Qt::Key_Home)), navigator);
        if (withRates) {
            QCOMPARE(QApplication::focusWidget(), form->DBNavigator1->button(DBNavigator::Next));
            pressOnFocus(Qt::Key_Return);
            QCOMPARE(form->CDSKurlar.currentRow(), 1);
        } else {
            QCOMPARE(QApplication::focusWidget(), form->DBNavigator1->button(DBNavigator::Refresh));
        }
        UrlOpener opener;
        QDesktopServices::setUrlHandler(u"https"_qs, &opener, "open");
        form->LabelHome->setFocus();
        pressOnFocus(Qt::Key_Return);
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(homePageURL())});
    }

    void windowUnderLightAndDarkPalettes_data()
    {
        QTest::addColumn<QPalette>("atStart");
        QTest::addColumn<QPalette>("later");
        QTest::newRow("light") << lightPalette() << lightPalette();
        QTest::newRow("dark") << darkPalette() << darkPalette();
        QTest::newRow("light, switched to dark") << lightPalette() << darkPalette();
    }
    // The navigator's icons, the current-row mark and the link stand out from what lies behind
    // them by 4.5:1 or more; disabled icons visibly less, but visibly.
    void windowUnderLightAndDarkPalettes()
    {
        QFETCH(QPalette, atStart);
        QFETCH(QPalette, later);
        QApplication::setPalette(atStart);
        auto form = quietForm();
        form->LoadRates(todayDocument()); // first row: first and prior disabled
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setPalette(later);

        const QImage image = grabbed(*form);
        const auto areaOf = [&](const QWidget *w) { return QRect(w->mapTo(form.get(), QPoint()), w->size()); };
        double weakestEnabled = 21.0;
        double strongestDisabled = 1.0;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
            const QToolButton *button = form->DBNavigator1->button(DBNavigator::Button(i));
            const double contrast = inkContrast(image, areaOf(button));
            if (button->isEnabled())
                weakestEnabled = std::min(weakestEnabled, contrast);
            else
                strongestDisabled = std::max(strongestDisabled, contrast);
        }
        QVERIFY2(weakestEnabled >= 4.5, qPrintable(QString::number(weakestEnabled)));
        QVERIFY2(strongestDisabled >= 1.3 && strongestDisabled <= 0.75 * weakestEnabled,
                 qPrintable(QStringLiteral("%1 vs %2").arg(strongestDisabled).arg(weakestEnabled)));

        const QHeaderView *indicator = form->DBGridKurlar->verticalHeader();
        const QRect mark(indicator->mapTo(form.get(), QPoint(0, indicator->sectionViewportPosition(0))),
                         QSize(indicator->width(), indicator->sectionSize(0)));
        const double markContrast = inkContrast(image, mark.adjusted(1, 1, -1, -1));
        QVERIFY2(markContrast >= 4.5, qPrintable(QString::number(markContrast)));

        // At 11 pixels the link's strokes are thinner than a pixel and never show their ink
        // unmixed; measured at a size where they do.
        QFont big = form->LabelHome->font();
        big.setPixelSize(40);
        form->LabelHome->setFont(big);
        form->LabelHome->resize(form->LabelHome->sizeHint());
        const QImage link = grabbed(*form->LabelHome);
        const double linkContrast = inkContrast(link, link.rect());
        QVERIFY2(linkContrast >= 4.5, qPrintable(QString::number(linkContrast)));
    }

    // Screen readers read the bulletin shown, meet the link as a link and the navigator as a tool
    // bar, and get a true answer from the empty grid.
    void screenReaderNames()
    {
        auto form = quietForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        QAccessibleInterface *bulletin = QAccessible::queryAccessibleInterface(form->LabelBulletin);
        QCOMPARE(bulletin->text(QAccessible::Name), u"Bülten tarihi ve numarası"_qs);
        form->LoadRates(todayDocument());
        QCOMPARE(bulletin->text(QAccessible::Name), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(bulletin->text(QAccessible::Description), u"Bülten tarihi ve numarası"_qs);

        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(form->LabelHome);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), u"Ana sayfa: selvoran.example"_qs);
        QVERIFY(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(link->state().focusable);

        QAccessibleInterface *nav = QAccessible::queryAccessibleInterface(form->DBNavigator1);
        QCOMPARE(nav->role(), QAccessible::ToolBar);
        QCOMPARE(nav->text(QAccessible::Name), u"Satır gezgini"_qs);
        QStringList buttons;
        for (int i = 0; i < nav->childCount(); ++i)
            buttons << nav->child(i)->text(QAccessible::Name);
        QCOMPARE(buttons, (QStringList{u"İlk satır"_qs, u"Önceki satır"_qs, u"Sonraki satır"_qs, u"Son satır"_qs,
                                       u"Satırları yenile"_qs}));

        QAccessibleTableInterface *grid = QAccessible::queryAccessibleInterface(form->DBGridKurlar)->tableInterface();
        QCOMPARE(grid->caption()->text(QAccessible::Name), u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(grid->caption()->parent()->object(), form->DBGridKurlar);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->DBGridKurlar)->text(QAccessible::Description),
                 u"Bülten: 28.09.2026 (2026/182)"_qs);
        QCOMPARE(grid->rowCount(), kTodayRows);
        QCOMPARE(grid->cellAt(0, 2)->text(QAccessible::Name), u"ABD DOLARI"_qs);
        form->LoadRates(kEmptyDocument);
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(grid->columnCount(), kColumns);
        QCOMPARE(grid->columnDescription(kColumns - 1), u"Efektif Satış"_qs);
        QVERIFY(!grid->cellAt(0, 0));
        QCOMPARE(bulletin->text(QAccessible::Name), u"Bülten: 01.10.2026 (2026/185)"_qs);
        QCOMPARE(grid->caption()->text(QAccessible::Name), u"Bülten: 01.10.2026 (2026/185)"_qs);
    }

    // Ctrl+L and F6, from anywhere in the window, put the focus in the URL box with its text
    // selected, ready to be typed over.
    void shortcutsReachTheURLBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier);
        QTest::newRow("F6") << int(Qt::Key_F6) << int(Qt::NoModifier);
    }
    void shortcutsReachTheURLBox()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = quietForm();
        form->LoadRates(todayDocument());
        QVERIFY(showAndActivate(*form));
        for (QWidget *from : {static_cast<QWidget *>(form->DBGridKurlar), static_cast<QWidget *>(form->EditURL),
                              static_cast<QWidget *>(form->LabelHome)}) {
            from->setFocus();
            form->EditURL->deselect();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(QApplication::focusWidget(), form->EditURL);
            QCOMPARE(form->EditURL->selectedText(), form->EditURL->text());
        }
    }

    // What Qt tells a screen reader as things happen: a new bulletin once, by its text; the
    // navigator's focused button as the focus (the bar itself never), and again at each move; the
    // link as the focus; and an empty grid taking the focus without complaint.
    void accessibilityEvents()
    {
        if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            QSKIP("Qt sends accessibility events only to a screen reader bridge: run under tests/support/with-atspi");
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
        auto form = quietForm();
        QVERIFY(showAndActivate(*form));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*cellAt.*|.*invalid index.*")));
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(record);
        const auto restore = qScopeGuard([previous] { QAccessible::installUpdateHandler(previous); });
        const auto toldOf = [](QAccessible::Event type, const QObject *object) {
            QStringList names;
            for (const Told &t : told) {
                if (t.type == type && t.object == object)
                    names << t.name;
            }
            return names;
        };
        const auto focusNames = [] {
            QStringList names;
            for (const Told &t : told) {
                if (t.type == QAccessible::Focus)
                    names << t.name;
            }
            return names;
        };

        told.clear();
        form->LoadRates(todayDocument());
        QCOMPARE(toldOf(QAccessible::NameChanged, form->LabelBulletin),
                 QStringList{u"Bülten: 28.09.2026 (2026/182)"_qs});

        form->DBGridKurlar->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->DBGridKurlar);
        told.clear();
        pressOnFocus(Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(focusNames(), QStringList{u"Sonraki satır"_qs}); // first and prior are off at row 0
        told.clear();
        pressOnFocus(Qt::Key_Right);
        QCOMPARE(toldOf(QAccessible::Focus, form->DBNavigator1->button(DBNavigator::Last)),
                 QStringList{u"Son satır"_qs});
        told.clear();
        pressOnFocus(Qt::Key_Tab);
        QTRY_COMPARE(focusNames(), QStringList{u"Ana sayfa: selvoran.example"_qs});

        form->LoadRates(kEmptyDocument);
        told.clear();
        form->DBGridKurlar->setFocus();
        QTRY_COMPARE(focusNames(), QStringList{u"Döviz kurları"_qs});
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->DBGridKurlar);
        QVERIFY(!grid->tableInterface()->cellAt(0, 0));
        QCOMPARE(grid->tableInterface()->columnDescription(0), u"Döviz Kodu"_qs);
    }
};

SELVORAN_QTEST_MAIN(TestWindowAccess, setUpApplication)
#include "tst_windowaccess.moc"
