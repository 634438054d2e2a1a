#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "core/exception.h"
#include "ui/errordisplay.h"
#include "ui/linklabel.h"

using platform::ui::ErrorSinkScope;

namespace {

struct Shown
{
    QString caption;
    QString text;
};

} // namespace

class TestUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Selvoran")); }

    void displayText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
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
    void guardedShowsEveryKindOfError()
    {
        QList<Shown> shown;
        ErrorSinkScope scope([&](const QString &c, const QString &t) { shown.append({c, t}); });

        platform::ui::guarded([] { throw platform::Exception("Transform işleminde hata oluştu!"); });
        platform::ui::guarded([] { throw std::runtime_error("disk dolu"); });
        platform::ui::guarded([] { throw 42; });
        bool ran = false;
        platform::ui::guarded([&] { ran = true; });

        QVERIFY(ran);
        QCOMPARE(shown.size(), 3);
        for (const Shown &s : shown)
            QCOMPARE(s.caption, u"Selvoran"_qs);
        QCOMPARE(shown[0].text, u"Transform işleminde hata oluştu!"_qs);
        QCOMPARE(shown[1].text, u"disk dolu."_qs);
        QVERIFY(!shown[2].text.isEmpty());
    }

    void sinkScopesNestAndRestore()
    {
        QStringList outer, inner;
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);

        QSignalSpy clicked(&label, &platform::ui::LinkLabel::clicked);
        QSignalSpy entered(&label, &platform::ui::LinkLabel::mouseEntered);
        QSignalSpy left(&label, &platform::ui::LinkLabel::mouseLeft);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), label.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&label, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(left.size(), 1);

        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.size(), 1);
        // Pressed inside, released outside: no click.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(150, 5));
        QCOMPARE(clicked.size(), 1);
    }
};

QTEST_MAIN(TestUi)
#include "tst_ui.moc"
