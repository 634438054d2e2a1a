// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The marks of the rates' changes in the window, headless, against a loopback https archive (the
// bank's stand-in): the rows come first, the previous bulletin day is looked for afterwards (in
// the store, then in the archive, weekends passed over), and each rate cell that moved gets its
// mark and its words, while its text, its copy and the CSV stay the rate.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/bulletinwalk.h"
#include "window/changemarks.h"
#include "main/mainunit.h"
#include "export/rateexport.h"
#include "rates/ratesaddress.h"
#include "platform/net/net.h"
#include "platform/ui/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "support/archivewindowtest.h"
#include "support/palettes.h"
#include "support/qtestmain.h"
#include "support/rows.h"
#include "support/windowtest.h"

using namespace std::chrono_literals;
using platform::ui::CellMark;
using platform::ui::CellMarkRole;
using testsupport::HttpServer;

namespace {

using windowtest::pathOf;
using windowtest::targets;

const QDate kMonday(2026, 9, 28);
const QDate kFriday(2026, 9, 25);

struct Currency
{
    const char *code;
    int unit;
    const char *forexBuying; // empty: none
};

std::string bulletinOf(QDate date, std::initializer_list<Currency> currencies)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tarih_Date Tarih=\""
                       + date.toString(u"dd.MM.yyyy").toStdString() + "\" Bulten_No=\""
                       + date.toString(u"yyyy/MMdd").toStdString() + "\">";
    for (const Currency &c : currencies) {
        text += std::string("<Currency CurrencyCode=\"") + c.code + "\"><Unit>" + std::to_string(c.unit)
                + "</Unit><Isim>" + c.code + "</Isim>";
        if (*c.forexBuying)
            text += std::string("<ForexBuying>") + c.forexBuying + "</ForexBuying>";
        text += "<ForexSelling>10.0</ForexSelling></Currency>";
    }
    return text + "</Tarih_Date>\n";
}

// Monday's bulletin: against Friday's, USD went up, EUR down, GBP stayed, JPY is quoted per 100
// now, CHF is new, and AUD has no forex buying rate today.
const std::string kMondayBulletin = bulletinOf(kMonday, {{"USD", 1, "48.9008"},
                                                         {"EUR", 1, "55.1"},
                                                         {"GBP", 1, "63.2"},
                                                         {"JPY", 100, "30.5"},
                                                         {"CHF", 1, "58.0"},
                                                         {"AUD", 1, ""}});
const std::string kFridayBulletin = bulletinOf(kFriday, {{"USD", 1, "48.8120"},
                                                         {"EUR", 1, "55.3"},
                                                         {"GBP", 1, "63.2"},
                                                         {"JPY", 1, "0.3"},
                                                         {"AUD", 1, "31.0"}});

// The widest rates a column must show whole, on two rows.
const std::string kWidestBulletin = R"(<Tarih_Date Tarih="02.10.2026" Bulten_No="2026/186">)"
                                    R"(<Currency CurrencyCode="KWD"><Unit>1</Unit><Isim>KUVEYT DİNARI</Isim>)"
                                    R"(<ForexBuying>9999.9999</ForexBuying><ForexSelling>9999.9999</ForexSelling>)"
                                    R"(<BanknoteBuying>9999.9999</BanknoteBuying><BanknoteSelling>9999.9999</BanknoteSelling>)"
                                    R"(</Currency><Currency CurrencyCode="BHD"><Unit>1</Unit><Isim>BAHREYN DİNARI</Isim>)"
                                    R"(<ForexBuying>8888.8888</ForexBuying><ForexSelling>8888.8888</ForexSelling>)"
                                    R"(<BanknoteBuying>8888.8888</BanknoteBuying><BanknoteSelling>8888.8888</BanknoteSelling>)"
                                    R"(</Currency></Tarih_Date>)";

} // namespace

class TestChangeMarks : public ArchiveWindowTest
{
    Q_OBJECT

private:
    void serve(QDate day, const std::string &bulletin)
    {
        m_archive->route(pathOf(day), [bulletin](const httplib::Request &, httplib::Response &res) {
            res.set_content(bulletin, "text/xml");
        });
    }
    static void waitForMarks(const TSelvoranForm &form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form.changeMarks()->lookingUp(), 20000);
    }
    // The marks of the forex buying column, row by row: "▲", "▼" or "" for none.
    static QStringList marks(const TSelvoranForm &form)
    {
        QStringList list;
        for (int row = 0; row < form.DSKurlar.rowCount(); ++row) {
            const int mark = form.DSKurlar.index(row, DovizAlis).data(CellMarkRole).toInt();
            list << (mark == int(CellMark::Up) ? u"▲"_qs : mark == int(CellMark::Down) ? u"▼"_qs : QString());
        }
        return list;
    }
    static QString description(const TSelvoranForm &form, int row)
    {
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form.DBGridKurlar);
        return grid->tableInterface()->cellAt(row, DovizAlis)->text(QAccessible::Description);
    }

private slots:
    // Monday's rows against Friday's, fetched after them from the archive (the weekend is not
    // asked): up, down, the same, a unit changed, nothing to compare with. The cell's tooltip is
    // its rate and the words under it, its accessible name the rate and the change in brief, its
    // accessible description the words; its text, the row copied and the CSV stay the rates.
    void marksFollowTheRows()
    {
        serve(kMonday, kMondayBulletin);
        serve(kFriday, kFridayBulletin);
        auto form = archiveForm();
        fetch(*form, kMonday);
        const QStringList rows = testsupport::columnTexts(form->DSKurlar, DovizAlis);
        form->DBGridKurlar->setFocus();
        const QString rowCopied = form->DBGridKurlar->currentRowText();
        const QByteArray csv = rateTableCsv(form->CDSKurlar);
        waitForMarks(*form);

        QCOMPARE(targets(*m_archive), (QStringList{QString::fromStdString(pathOf(kMonday)),
                                                   QString::fromStdString(pathOf(kFriday))}));
        QCOMPARE(marks(*form), (QStringList{u"▲"_qs, u"▼"_qs, QString(), u"▲"_qs, QString(), QString()}));
        const QStringList words = {
            u"Önceki bülten 25.09.2026: 48,8120 — değişim +0,0888 (+%0,18)"_qs,
            u"Önceki bülten 25.09.2026: 55,3000 — değişim -0,2000 (-%0,36)"_qs,
            u"Önceki bülten 25.09.2026: 63,2000 — değişim yok"_qs,
            u"Önceki bülten 25.09.2026: 30,0000 (100 birim için) — değişim +0,5000 (+%1,67)"_qs,
            QString(), // CHF: not in Friday's bulletin
            QString(), // AUD: no rate today
        };
        const QStringList names = {
            u"48,9008 — yükseldi: +0,0888 (+%0,18)"_qs,
            u"55,1000 — düştü: -0,2000 (-%0,36)"_qs,
            u"63,2000 — değişmedi"_qs,
            u"30,5000 — yükseldi: +0,5000 (+%1,67)"_qs,
            u"58,0000"_qs,
            QString(),
        };
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->DBGridKurlar);
        for (int row = 0; row < words.size(); ++row) {
            const QString tip = form->DSKurlar.index(row, DovizAlis).data(Qt::ToolTipRole).toString();
            QCOMPARE(tip, words[row].isEmpty() ? QString() : rows[row] + u'\n' + words[row]);
            QCOMPARE(description(*form, row), words[row]);
            QCOMPARE(grid->tableInterface()->cellAt(row, DovizAlis)->text(QAccessible::Name), names[row]);
        }
        // The selling rate did not move anywhere: no mark, its words say so.
        QCOMPARE(form->DSKurlar.index(0, DovizSatis).data(CellMarkRole).toInt(), int(CellMark::None));
        QCOMPARE(form->DSKurlar.index(0, DovizSatis).data(Qt::ToolTipRole).toString(),
                 u"10,0000\nÖnceki bülten 25.09.2026: 10,0000 — değişim yok"_qs);

        QCOMPARE(testsupport::columnTexts(form->DSKurlar, DovizAlis), rows);
        QCOMPARE(form->DBGridKurlar->currentRowText(), rowCopied);
        QCOMPARE(rateTableCsv(form->CDSKurlar), csv);
        QCOMPARE(m_shown.texts(), QStringList());

        // Friday is kept now: shown again later, Monday's marks need no request.
        form->keeper()->waitUntilWritten();
        auto again = archiveForm();
        fetch(*again, kMonday);
        waitForMarks(*again);
        QCOMPARE(marks(*again), marks(*form));
        QCOMPARE(targets(*m_archive).size(), 2);
    }

    // The bottom line says the current row's change without hovering: for the rate column the
    // current cell is in, the forex selling rate from any other column; it follows the grid, the
    // keys and the navigator, and is empty for a rate nothing could be compared with.
    void changeLineFollowsTheCurrentCell()
    {
        serve(kMonday, kMondayBulletin);
        serve(kFriday, kFridayBulletin);
        auto form = archiveForm();
        QVERIFY(windowtest::showAndActivate(*form));
        fetch(*form, kMonday);
        waitForMarks(*form);
        platform::ui::DBGrid *grid = form->DBGridKurlar;
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->currentIndex().column(), int(DovizKodu));
        QCOMPARE(form->LabelChange->text(), u"USD Döviz Satış: değişim yok, önceki bülten 25.09.2026"_qs);

        const struct
        {
            const char *how;
            std::function<void()> move;
            QString line;
        } moves[] = {
            {"a click on the forex buying rate", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                                                         grid->visualRect(form->DSKurlar.index(0, DovizAlis)).center()); },
             u"USD Döviz Alış: +0,0888 (+%0,18), önceki bülten 25.09.2026"_qs},
            {"Down", [&] { QTest::keyClick(grid, Qt::Key_Down); },
             u"EUR Döviz Alış: -0,2000 (-%0,36), önceki bülten 25.09.2026"_qs},
            {"the navigator's next", [&] { form->DBNavigator1->press(platform::ui::DBNavigator::Next); },
             u"GBP Döviz Alış: değişim yok, önceki bülten 25.09.2026"_qs},
            {"Down to a unit changed", [&] { QTest::keyClick(grid, Qt::Key_Down); },
             u"JPY Döviz Alış: +0,5000 (+%1,67), önceki bülten 25.09.2026"_qs},
            {"Down to a currency new today", [&] { QTest::keyClick(grid, Qt::Key_Down); }, QString()},
            {"the navigator's first", [&] { form->DBNavigator1->press(platform::ui::DBNavigator::First); },
             u"USD Döviz Alış: +0,0888 (+%0,18), önceki bülten 25.09.2026"_qs},
            {"Right to the forex selling rate", [&] { QTest::keyClick(grid, Qt::Key_Right); },
             u"USD Döviz Satış: değişim yok, önceki bülten 25.09.2026"_qs},
            {"Left twice to the name", [&] { QTest::keyClick(grid, Qt::Key_Left); QTest::keyClick(grid, Qt::Key_Left); },
             u"USD Döviz Satış: değişim yok, önceki bülten 25.09.2026"_qs},
        };
        for (const auto &m : moves) {
            m.move();
            QVERIFY2(form->LabelChange->text() == m.line, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(m.how),
                                                                                         form->LabelChange->text())));
        }
    }

    // The rows never wait for the previous day: they are shown, unmarked, while its answer is on
    // the way, and the marks come when it arrives.
    void previousDayFetchedAfterTheRows()
    {
        serve(kMonday, kMondayBulletin);
        std::atomic<bool> release = false;
        m_archive->route(pathOf(kFriday), [&](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 2000 && !release; ++i)
                std::this_thread::sleep_for(5ms);
            res.set_content(kFridayBulletin, "text/xml");
        });
        auto form = archiveForm();
        fetch(*form, kMonday);
        QCOMPARE(form->CDSKurlar.rowCount(), 6);
        QTRY_COMPARE(targets(*m_archive).size(), 2); // Friday asked
        QVERIFY(form->changeMarks()->lookingUp());
        QCOMPARE(marks(*form), QStringList(6, QString()));
        QCOMPARE(description(*form, 0), QString());
        QCOMPARE(form->LabelChange->text(), QString());

        release = true;
        waitForMarks(*form);
        QCOMPARE(marks(*form).value(0), u"▲"_qs);
        QCOMPARE(form->LabelChange->text(), u"USD Döviz Satış: değişim yok, önceki bülten 25.09.2026"_qs);
        QCOMPARE(m_shown.texts(), QStringList());
    }

    // No previous bulletin to be had, from the store or the archive: no marks, and no message.
    void noPreviousBulletinNoMarks_data()
    {
        QTest::addColumn<bool>("archiveDown");
        QTest::newRow("the archive has none for two weeks") << false;
        QTest::newRow("the archive cannot be reached") << true;
    }
    void noPreviousBulletinNoMarks()
    {
        QFETCH(bool, archiveDown);
        serve(kMonday, kMondayBulletin);
        auto form = archiveForm();
        fetch(*form, kMonday);
        if (archiveDown)
            m_archive.reset(); // its port closed
        waitForMarks(*form);
        QCOMPARE(marks(*form), QStringList(6, QString()));
        QCOMPARE(description(*form, 0), QString());
        QCOMPARE(form->LabelChange->text(), QString());
        QCOMPARE(m_shown.texts(), QStringList());
        if (archiveDown)
            return;
        // Every weekday of the walk asked once, no weekend.
        QStringList walked{QString::fromStdString(pathOf(kMonday))};
        for (QDate day : walkDays({kMonday.addDays(-1), WalkDirection::Back, QDate::currentDate(), {}})) {
            if (day.dayOfWeek() <= Qt::Friday)
                walked << QString::fromStdString(pathOf(day));
        }
        QCOMPARE(targets(*m_archive), walked);
    }

    // The widest rate keeps every digit beside its mark at the rate columns' own width: the mark
    // is drawn at the cell's left edge, up or down, on the highlighted row and on a plain one,
    // and the rest of the cell is drawn exactly as without the mark, and as in a column far wider.
    void widestRateKeepsItsDigitsBesideAMark()
    {
        auto form = archiveForm(false);
        form->LoadRates(kWidestBulletin);
        waitForMarks(*form); // none: nothing kept before it
        QList<platform::ui::CellNote> notes;
        for (int row : {0, 1}) {
            for (RateColumn column : kRateKinds)
                notes.append({row, column, (row + column) % 2 ? CellMark::Up : CellMark::Down, u"-"_qs, u"-"_qs});
        }
        platform::ui::DBGrid *grid = form->DBGridKurlar;
        QVERIFY(windowtest::showAndActivate(*form));
        grid->setFocus();
        // Room for a column made far wider, the rest of the window as it is.
        grid->resize(grid->width() + 400, grid->height());
        QCOMPARE(form->DSKurlar.index(0, DovizAlis).data().toString(), u"9.999,9999"_qs);

        for (RateColumn column : kRateKinds) {
            const int width = grid->columnWidth(column);
            form->DSKurlar.setCellNotes(notes);
            const QImage marked = testsupport::grabbed(*grid->viewport());
            form->DSKurlar.setCellNotes({});
            const QImage plain = testsupport::grabbed(*grid->viewport());
            grid->setColumnWidth(column, width + 200);
            const QImage wide = testsupport::grabbed(*grid->viewport());
            grid->setColumnWidth(column, width);
            for (int row : {0, 1}) {
                const QString where = QStringLiteral("row %1, column %2").arg(row).arg(column);
                const QRect cell = grid->visualRect(form->DSKurlar.index(row, column));
                const QRect mark(cell.topLeft(), QSize(10, cell.height()));
                const int room = cell.width() - mark.width(); // the text's, right of the mark
                const QRect text(mark.right() + 1, cell.top(), room, cell.height());
                const QRect wideText = text.translated(200, 0);
                QVERIFY2(marked.copy(mark) != plain.copy(mark), qPrintable(where + u": no mark"_qs));
                QVERIFY2(marked.copy(text) == plain.copy(text), qPrintable(where + u": the mark moved the text"_qs));
                QVERIFY2(plain.copy(text) == wide.copy(wideText), qPrintable(where + u": the text is cut"_qs));
            }
        }
    }

    // A bulletin shown from elsewhere than the bank is compared with the kept one before it, but
    // the archive is never asked on its behalf.
    void keptPreviousDayAnswersWithoutARequest()
    {
        {
            BulletinStore store(storePath());
            QVERIFY(store.store(kFriday, readRates(kFridayBulletin, platform::text::feedFormat())));
        }
        HttpServer elsewhere;
        elsewhere.route("/today.xml", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(kMondayBulletin, "text/xml");
        });
        auto form = archiveForm();
        form->EditURL->setText(QString::fromStdString(elsewhere.url("/today.xml")));
        QTest::mouseClick(form->ButtonFetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->fetchUnderWay(), 20000);
        waitForMarks(*form);
        QCOMPARE(marks(*form), (QStringList{u"▲"_qs, u"▼"_qs, QString(), u"▲"_qs, QString(), QString()}));
        QCOMPARE(targets(*m_archive), QStringList());
    }
};

SELVORAN_QTEST_MAIN(TestChangeMarks, setUpApplication)

#include "tst_changemarks.moc"
