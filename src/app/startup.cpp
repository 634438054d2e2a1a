// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include <memory>
#include <system_error>

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QByteArray>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QResource>
#include <QTranslator>

#if !defined(SELVORAN_VERSION) || !defined(SELVORAN_APP_ID) || !defined(SELVORAN_APP_NAME)
#error "SELVORAN_VERSION, SELVORAN_APP_ID and SELVORAN_APP_NAME must come from the build"
#endif

void dropRelativeXdgHomes()
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && !value.startsWith('/'))
            qunsetenv(name);
    }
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

void setUpApplication(QApplication &app)
{
    // The name is also the window's class on X11, which the desktop entry's StartupWMClass names;
    // on Wayland the window names the entry itself.
    QApplication::setApplicationName(QStringLiteral(SELVORAN_APP_NAME));
    QApplication::setApplicationDisplayName(QStringLiteral("Selvoran"));
    QApplication::setApplicationVersion(QStringLiteral(SELVORAN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(SELVORAN_APP_ID));
    loadTurkishTranslation(app);
    registerBuiltInFonts();
}
