// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The change marks' screenshots (docs/screenshots/marks-light.png, marks-dark.png): the main
// window rendered offscreen under Fusion with the fixture's bulletin, its rates moved against the
// day before it (kept in a store of the run's own), the current cell on USD's selling rate, under
// a light and a dark palette. Nothing is fetched.
//   marks_shot FIXTURE.xml LIGHT.png DARK.png
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include "app/startup.h"
#include "store/bulletinstore.h"
#include "main/mainunit.h"
#include "platform/text/formatsettings.h"
#include "platform/ui/dbgrid.h"
#include "rates/bulletindate.h"
#include "window/changemarks.h"
#include "support/palettes.h"

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The document with each rate of a few currencies nudged, as the day before would have had it.
std::string dayBefore(std::string text)
{
    const std::pair<const char *, const char *> moves[] = {
        {"<ForexBuying>48.9008<", "<ForexBuying>48.8120<"}, {"<ForexSelling>48.9889<", "<ForexSelling>48.9001<"},
        {"<ForexSelling>55.7310<", "<ForexSelling>55.8420<"}, {"<ForexBuying>55.6307<", "<ForexBuying>55.7001<"},
    };
    for (const auto &[now, then] : moves) {
        if (const std::size_t at = text.find(now); at != std::string::npos)
            text.replace(at, std::string(now).size(), then);
    }
    const std::size_t date = text.find("Tarih=\"");
    if (date != std::string::npos)
        text.replace(date + 7, 10, "25.09.2026");
    return text;
}

bool shoot(TSelvoranForm &form, const QPalette &palette, const char *path)
{
    QApplication::setPalette(palette);
    settle(100);
    return form.grab().save(QString::fromLocal8Bit(path), "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: marks_shot FIXTURE.xml LIGHT.png DARK.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("bulletins.sqlite"));
    {
        BulletinStore kept(store);
        const RatesDocument before = readRates(dayBefore(fixture), platform::text::feedFormat());
        if (!kept.store(QDate(2026, 9, 25), before, QDate(2026, 9, 28)))
            return 1;
    }
    TSelvoranForm form;
    form.LoaderTimer->stop();
    form.setStorePath(store);
    form.setMarksAskArchive(false);
    form.show();
    QEventLoop marked;
    QObject::connect(form.changeMarks(), &ChangeMarks::marked, &marked, &QEventLoop::quit);
    QTimer::singleShot(10000, &marked, &QEventLoop::quit);
    form.LoadRates(fixture);
    marked.exec();
    form.DBGridKurlar->setFocus();
    form.DBGridKurlar->setCurrentIndex(form.DSKurlar.index(0, 4));
    if (!shoot(form, testsupport::lightPalette(), argv[2]) || !shoot(form, testsupport::darkPalette(), argv[3]))
        return 1;
    std::printf("marks_shot: %s, %s\n", argv[2], argv[3]);
    return 0;
}
