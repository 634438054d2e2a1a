#include "app/startup.h"

#include <memory>
#include <system_error>

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QResource>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif

std::jthread warmUpFontConfig()
{
    try {
        // FcInit is safe to call from several threads; Qt's own later call finds it done.
        return std::jthread([] { FcInit(); });
    } catch (const std::system_error &) {
        return {};
    }
}

bool loadTurkishTranslation(QApplication &app)
{
    auto translator = std::make_unique<QTranslator>();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    if (!translator->load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // From here the application object owns the translator; it lives as long as the application.
    translator->setParent(&app);
    return QApplication::installTranslator(translator.release());
}

QStringList registerBuiltInFonts()
{
    QStringList families;
    QDirIterator faces(QStringLiteral(":/fonts"), QDir::Files);
    while (faces.hasNext()) {
        const QResource face(faces.next());
        // The build stores the faces uncompressed: the font database then reads them where they
        // lie in the program's memory, which lives as long as the process, without a copy.
        const QByteArray data = face.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(face.data()),
                                                              static_cast<qsizetype>(face.size()))
                                    : face.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

namespace {

// Watches a widget for its first paint event, then queues the work behind it: the paint, and the
// flush of the window's image to the screen that follows it at once, come first.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget &widget, std::function<void()> work) : QObject(&widget), m_work(std::move(work))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_work();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget &widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work)); // owned by the widget, gone after the work
}

void setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Selvoran"));
    QApplication::setApplicationDisplayName(QStringLiteral("Selvoran"));
    QApplication::setApplicationVersion(QStringLiteral(SELVORAN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("selvoran"));
    loadTurkishTranslation(app);
    registerBuiltInFonts();
}
