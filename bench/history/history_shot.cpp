// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window's screenshots (docs/screenshots/history-light.png, history-dark.png): the
// window rendered offscreen under Fusion, a year of USD fetched from a loopback stand-in for the
// archive (generated bulletins, one day failing), the pointer on a day of the chart, then the same
// window under a light and a dark palette.
//   history_shot LIGHT.png DARK.png
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QChart>
#include <QEventLoop>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include "app/startup.h"
#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "history/historychart.h"
#include "history/historywindow.h"
#include "platform/net/net.h"
#include "platform/text/formatsettings.h"
#include "support/archiveserver.h"
#include "support/certificates.h"
#include "support/networkenvironment.h"
#include "support/palettes.h"

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(HistoryWindow &window, const QPalette &palette, const char *path)
{
    QApplication::setPalette(palette);
    settle(100);
    // The pointer two thirds of the way along the line, as a mouse over the chart puts it.
    const QRectF area = window.Chart->chart()->plotArea();
    window.Chart->pointAt(window.Chart->mapFromScene(QPointF(area.left() + area.width() * 2 / 3, area.center().y())));
    settle(50);
    return window.grab().save(QString::fromLocal8Bit(path), "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_shot LIGHT.png DARK.png\n");
        return 2;
    }
    const testsupport::NetworkTestEnvironment network;
    QApplication app(argc, argv);
    setUpApplication(app);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    if (!testsupport::TestCertificates::get().ready())
        return 1;
    platform::net::addCaCertificateForTesting(testsupport::TestCertificates::get().caFile());
    if (!OpenInternetSession())
        return 1;
    QTemporaryDir folder;
    testsupport::ArchiveServer archive;
    // One day in the spring that could not be had: a gap in the line, and the line that says so.
    QDate failing = QDate::currentDate().addMonths(-7);
    while (failing.dayOfWeek() > Qt::Friday)
        failing = failing.addDays(1);
    archive.setFailing({failing});
    auto keeper = std::make_shared<BulletinKeeper>(folder.filePath(QStringLiteral("bulletins.sqlite")), QString(),
                                                   [](const QString &problem) {
                                                       std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
                                                   });
    const FetchSettings settings{InternetSession, platform::text::feedFormat(), keeper, archive.base()};
    {
        HistoryWindow window("USD", QStringLiteral("ABD DOLARI"), settings, nullptr, HistoryRange::Year);
        window.resize(900, 640);
        window.show();
        QEventLoop loop;
        QObject::connect(&window, &HistoryWindow::settled, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        keeper->waitUntilWritten();
        if (!shoot(window, testsupport::lightPalette(), argv[1]) || !shoot(window, testsupport::darkPalette(), argv[2]))
            return 1;
    }
    CloseInternetSession();
    std::printf("history_shot: %s, %s\n", argv[1], argv[2]);
    return 0;
}
