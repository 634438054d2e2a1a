#include "app/startup.h"

#include <memory>
#include <system_error>

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifndef SELVORAN_VERSION
#error "SELVORAN_VERSION must come from the build"
#endif
#ifndef SELVORAN_TAHOMA_DIR
#error "SELVORAN_TAHOMA_DIR must come from the build"
#endif

QString tahomaFontFolder()
{
    // The mended copies of an installed program, then those of the build tree, then the faces
    // as Wine ships them.
    for (const char *folder : {SELVORAN_INSTALLED_FONT_DIR, SELVORAN_MENDED_FONT_DIR}) {
        const QString path = QString::fromUtf8(folder);
        if (QFile::exists(QDir(path).filePath(QStringLiteral("tahoma.ttf"))))
            return path;
    }
    return QStringLiteral(SELVORAN_TAHOMA_DIR);
}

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

bool ensureTahoma(const QString &folder)
{
    const QString family = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return true;
    const QDir dir(folder);
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = dir.filePath(QLatin1String(file));
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

void setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Selvoran"));
    QApplication::setApplicationDisplayName(QStringLiteral("Selvoran"));
    QApplication::setApplicationVersion(QStringLiteral(SELVORAN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("selvoran"));
    loadTurkishTranslation(app);
    ensureTahoma(tahomaFontFolder());
}
