// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <string>
#include <variant>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "app/commandline.h"
#include "app/printrates.h"
#include "app/startup.h"
#include "main/mainunit.h"
#include "window/windowfont.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/firstpaint.h"
#include "support/fixtures.h"
#include "support/qtestmain.h"

#ifndef SELVORAN_BUILT_IN_FONTS
#error "SELVORAN_BUILT_IN_FONTS must come from the build"
#endif

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void identity()
    {
        setUpApplication(*qApp);
        QCOMPARE(QApplication::applicationName(), u"Selvoran"_qs);
        QCOMPARE(QApplication::applicationDisplayName(), u"Selvoran"_qs);
        QCOMPARE(QApplication::applicationVersion(), u"1.0.0.0"_qs);
    }

    // Qt's own texts are Turkish whatever the locale the tests run in.
    void qtTextsAreTurkish()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), u"Tamam"_qs);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), u"&Kopyala"_qs);
    }

    // What --print writes for a bulletin whose texts carry what a terminal would obey (an escape
    // sequence, a bell, a C1 control, DEL) or what turns the text's direction: the table and the
    // CSV drop them, the JSON escapes them and reads back as the document; a name longer than the
    // grid's column is cut as the grid cuts it, and the JSON says whether the copy was kept.
    void printedRatesWriteNoControl_data()
    {
        QTest::addColumn<PrintFormat>("format");
        QTest::addColumn<bool>("keptCopy");
        QTest::newRow("text") << PrintFormat::Text << false;
        QTest::newRow("csv") << PrintFormat::Csv << false;
        QTest::newRow("json") << PrintFormat::Json << false;
        QTest::newRow("json, kept copy") << PrintFormat::Json << true;
    }
    void printedRatesWriteNoControl()
    {
        QFETCH(PrintFormat, format);
        QFETCH(bool, keptCopy);
        const std::string hostile = "A\x1b[31mB\x07" "C\u0085D\u009b2J\u202eE\u2066F\u2069\u200fG\x7fH";
        const std::string longName = std::string(99, 'N') + "ĞÜ" + std::string(10, 'Z');
        RatesDocument document{{"28.09.2026", "2026/\x1b]0;x\x07" "182"}, {}};
        document.rows.push_back({std::string("USD"), 1, hostile, 48.9008, 48.9889, std::monostate{}, std::monostate{}});
        document.rows.push_back({std::string("EUR"), 1, longName, 57.1, 57.2, std::monostate{}, std::monostate{}});
        const QByteArray out = printedRates(document, ShownBulletin{document.bulletin, {}, keptCopy}, format, false);
        const QString text = QString::fromUtf8(out);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool control = (u < 0x20 && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F) ||
                                 u == u'\u200E' || u == u'\u200F' || (u >= u'\u202A' && u <= u'\u202E') ||
                                 (u >= u'\u2066' && u <= u'\u2069');
            QVERIFY2(!control, qPrintable(u"U+%1 is written"_qs.arg(u, 4, 16, QLatin1Char('0'))));
        }
        if (format == PrintFormat::Json) {
            const QJsonObject object = QJsonDocument::fromJson(out).object();
            QCOMPARE(object.value(u"KayitliKopya"), QJsonValue(keptCopy));
            QCOMPARE(object.value(u"BultenNo").toString(), QString::fromStdString(document.bulletin.bultenNo));
            const QJsonArray rows = object.value(u"Kurlar").toArray();
            QCOMPARE(rows.at(0).toObject().value(u"DovizCinsi").toString(), QString::fromStdString(hostile));
            QCOMPARE(rows.at(1).toObject().value(u"DovizCinsi").toString(),
                     QString::fromStdString(std::string(99, 'N') + "Ğ"));
        } else {
            QVERIFY2(text.contains(u"A[31mBCD2JEFGH"_qs), qPrintable(text));
            QVERIFY(text.contains(QString::fromStdString(std::string(99, 'N') + "Ğ")));
            QVERIFY(!text.contains(QString::fromStdString(std::string(99, 'N') + "ĞÜ")));
        }
        if (format == PrintFormat::Text)
            QVERIFY2(text.startsWith(u"Bülten: 28.09.2026 (2026/]0;x182)\n"_qs), qPrintable(text));
    }

    // What a command line asks for, before the application object exists (Qt's own options
    // still in it) and after (Qt's own options taken out).
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLineRequest>("early");
        QTest::addColumn<CommandLineRequest>("request");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("start"); // the URL box's text to start with; none when empty
        using R = CommandLineRequest;
        const QString none;
        const QStringList initial;
        QTest::newRow("nothing") << QStringList{} << R::Run << R::Run << none << initial;
        QTest::newRow("--help") << QStringList{u"--help"_qs} << R::Help << R::Help << none << initial;
        QTest::newRow("-h") << QStringList{u"-h"_qs} << R::Help << R::Help << none << initial;
        QTest::newRow("--version") << QStringList{u"--version"_qs} << R::Version << R::Version << none << initial;
        QTest::newRow("-v") << QStringList{u"-v"_qs} << R::Version << R::Version << none << initial;
        QTest::newRow("help wins") << QStringList{u"-v"_qs, u"--help"_qs} << R::Help << R::Help << none << initial;
        // Before the application object, Qt's options are there and are no error; -reverse is
        // one option, not -r -e -v ...
        QTest::newRow("Qt's options, then help")
            << QStringList{u"-platform"_qs, u"offscreen"_qs, u"-style"_qs, u"Fusion"_qs, u"--help"_qs} << R::Help
            << R::Error << u"bilinmeyen seçenek: -platform"_qs << initial;
        QTest::newRow("-reverse") << QStringList{u"-reverse"_qs} << R::Run << R::Error
                                  << u"bilinmeyen seçenek: -reverse"_qs << initial;
        QTest::newRow("unknown long") << QStringList{u"--kur=usd"_qs} << R::Run << R::Error
                                      << u"bilinmeyen seçenek: --kur"_qs << initial;
        QTest::newRow("unknown short") << QStringList{u"-x"_qs} << R::Run << R::Error << u"bilinmeyen seçenek: -x"_qs
                                       << initial;
        // One argument is what the URL box starts with, as typed; a second is refused.
        QTest::newRow("a URL") << QStringList{u"https://example.org/today.xml"_qs} << R::Run << R::Run << none
                               << QStringList{u"https://example.org/today.xml"_qs};
        QTest::newRow("a day") << QStringList{u"27.09.2026"_qs} << R::Run << R::Run << none
                               << QStringList{u"27.09.2026"_qs};
        QTest::newRow("an empty argument") << QStringList{QString()} << R::Run << R::Run << none << QStringList{QString()};
        QTest::newRow("a day after an option") << QStringList{u"-platform"_qs, u"xcb"_qs, u"2026-09-27"_qs} << R::Run
                                               << R::Error << u"bilinmeyen seçenek: -platform"_qs << initial;
        QTest::newRow("two arguments") << QStringList{u"27.09.2026"_qs, u"28.09.2026"_qs} << R::Run << R::Error
                                       << u"beklenmeyen argüman: 28.09.2026"_qs << initial;
        QTest::newRow("after --") << QStringList{u"--"_qs, u"--help"_qs} << R::Run << R::Run << none
                                  << QStringList{u"--help"_qs};
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLineRequest, early);
        QFETCH(CommandLineRequest, request);
        QFETCH(QString, error);
        QFETCH(QStringList, start);
        arguments.prepend(u"/usr/bin/selvoran"_qs);
        QCOMPARE(informationRequest(arguments), early);
        const CommandLine line = readCommandLine(arguments);
        QCOMPARE(line.request, request);
        QCOMPARE(line.error, error);
        QCOMPARE(line.start.has_value(), !start.isEmpty());
        if (line.start)
            QCOMPARE(*line.start, start.value(0));
    }

    // The program carries the window's face: registered from memory, it is the family the window
    // asks for, in both weights, and its capital dotted I is drawn where its I is.
    void builtInFace()
    {
        if (!SELVORAN_BUILT_IN_FONTS)
            QSKIP("built without fonts-wine: the program carries no face");
        QCOMPARE(registerBuiltInFonts(), QStringList{windowFontFamily()});
        QFont font(windowFontFamily());
        font.setPixelSize(11);
        QCOMPARE(QFontInfo(font).family(), windowFontFamily());
        QFont bold = font;
        bold.setBold(true);
        QCOMPARE(QFontInfo(bold).family(), windowFontFamily());
        QVERIFY(QFontInfo(bold).bold());

        // Turkish names such as "İNGİLİZ" must not break up around the capital dotted I.
        for (bool isBold : {false, true}) {
            QFont large(windowFontFamily());
            large.setPixelSize(100);
            large.setBold(isBold);
            const QRawFont raw = QRawFont::fromFont(large);
            QCOMPARE(raw.familyName(), windowFontFamily());
            const QList<quint32> glyphs = raw.glyphIndexesForString(u"I\u0130"_qs);
            QCOMPARE(glyphs.size(), 2);
            const QRectF plain = raw.pathForGlyph(glyphs[0]).boundingRect();
            const QRectF dotted = raw.pathForGlyph(glyphs[1]).boundingRect();
            QVERIFY2(qAbs(plain.center().x() - dotted.center().x()) < 2.0,
                     qPrintable(u"I centred at %1, dotted I at %2"_qs.arg(plain.center().x())
                                    .arg(dotted.center().x())));
            QCOMPARE(raw.advancesForGlyphIndexes(glyphs).value(1), raw.advancesForGlyphIndexes(glyphs).value(0));
        }
    }

    // With the daily document loaded, every column of the grid shows in full: the last one
    // ("Efektif Satış") is not cut off and no horizontal scroll bar appears.
    void gridColumnsFit()
    {
        if (!SELVORAN_BUILT_IN_FONTS)
            QSKIP("built without fonts-wine: the window falls back to the system's face");
        const std::string document = testsupport::readFixture("today.xml");
        QVERIFY(!document.empty());

        TSelvoranForm form;
        form.LoaderTimer->stop(); // no start-up fetch: nothing leaves the machine
        QCOMPARE(QFontInfo(form.font()).family(), windowFontFamily());
        form.LoadRates(document);
        QVERIFY(form.CDSKurlar.rowCount() > 12); // enough rows for the vertical scroll bar
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        platform::ui::DBGrid *grid = form.DBGridKurlar;
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                 qPrintable(u"columns %1 wide, the grid shows %2"_qs.arg(grid->horizontalHeader()->length())
                                .arg(grid->viewport()->width())));
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
    }

    // Start-up work deferred behind the first paint runs once, after that paint, and not for a
    // widget destroyed before it was painted.
    void afterFirstPaintRunsOnceAfterThePaint()
    {
        struct Painted : QWidget
        {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        };
        Painted widget;
        int runs = 0;
        int paintsSeen = -1;
        platform::ui::afterFirstPaint(widget, [&] {
            ++runs;
            paintsSeen = widget.paints;
        });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // not shown, not painted: nothing yet
        widget.resize(200, 100);
        widget.show();
        QVERIFY(QTest::qWaitFor([&] { return runs > 0; }));
        QVERIFY(paintsSeen >= 1);
        widget.update();
        QTest::qWait(50);
        widget.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);

        int unpaintedRuns = 0;
        {
            QWidget never;
            platform::ui::afterFirstPaint(never, [&] { ++unpaintedRuns; });
        }
        QCoreApplication::processEvents();
        QCOMPARE(unpaintedRuns, 0);
    }
};

SELVORAN_QTEST_MAIN(TestApp)

#include "tst_app.moc"
