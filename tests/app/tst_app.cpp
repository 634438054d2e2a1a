#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "app/startup.h"
#include "main/mainunit.h"
#include "main/windowfont.h"
#include "platform/net/net.h"
#include "platform/ui/dbgrid.h"

#ifndef SELVORAN_BUILT_IN_FONTS
#error "SELVORAN_BUILT_IN_FONTS must come from the build"
#endif
#ifndef SELVORAN_RATES_FIXTURES
#error "SELVORAN_RATES_FIXTURES must come from the build"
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
        std::ifstream file(SELVORAN_RATES_FIXTURES "/today.xml", std::ios::binary);
        const std::string document{std::istreambuf_iterator<char>(file), {}};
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
};

int main(int argc, char *argv[])
{
    const platform::net::GlobalInit internetLayer;
    QApplication app(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
