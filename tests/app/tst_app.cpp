#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

#include "app/startup.h"
#include "support/qtestmain.h"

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

    void tahomaFace()
    {
        if (!QFile::exists(QDir(tahomaFontFolder()).filePath(u"tahoma.ttf"_qs)))
            QSKIP("fonts-wine is not installed");
        QVERIFY(ensureTahoma(tahomaFontFolder()));
        QFont font(u"Tahoma"_qs);
        font.setPixelSize(11);
        QCOMPARE(QFontInfo(font).family(), u"Tahoma"_qs);
        QFont bold = font;
        bold.setBold(true);
        QVERIFY(QFontInfo(bold).bold());

        // The capital dotted I is drawn where the I is, for both weights: Turkish names such
        // as "İNGİLİZ" must not break up around it.
        for (bool isBold : {false, true}) {
            QFont large(u"Tahoma"_qs);
            large.setPixelSize(100);
            large.setBold(isBold);
            const QRawFont raw = QRawFont::fromFont(large);
            const QList<quint32> glyphs = raw.glyphIndexesForString(u"I\u0130"_qs);
            QCOMPARE(glyphs.size(), 2);
            const QRectF plain = raw.pathForGlyph(glyphs[0]).boundingRect();
            const QRectF dotted = raw.pathForGlyph(glyphs[1]).boundingRect();
            QVERIFY2(qAbs(plain.center().x() - dotted.center().x()) < 2.0,
                     qPrintable(u"I centred at %1, dotted I at %2"_qs.arg(plain.center().x())
                                    .arg(dotted.center().x())));
        }
    }

    // A missing folder is no error: Qt falls back to another face without complaint.
    void missingFolderIsQuiet()
    {
        const bool known = QFontDatabase::families().contains(u"Tahoma"_qs, Qt::CaseInsensitive);
        QCOMPARE(ensureTahoma(u"/nonexistent/fonts"_qs), known);
    }
};

SELVORAN_QTEST_MAIN(TestApp)
#include "tst_app.moc"
