// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// A range fetch in a process of its own, for the test that kills one in the middle: fetches the
// history of USD from FROM to TO (YYYY-MM-DD) from the archive at BASE into the store STORE,
// trusting the certificate authority in CA_FILE, over the program's own code (HistoryFetch and the
// keeper), and says on its standard output each day it finds committed in the store
// ("kept YYYY-MM-DD"), then "done" at the end.
//   historyfetcher STORE BASE FROM TO CA_FILE
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include <QCoreApplication>
#include <QDate>
#include <QTimer>

#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "store/bulletinstore.h"
#include "bulletins/historyfetch.h"
#include "platform/net/net.h"
#include "support/networkenvironment.h"

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::cerr << "usage: historyfetcher STORE BASE FROM TO CA_FILE\n";
        return 2;
    }
    const testsupport::NetworkTestEnvironment network;
    QCoreApplication app(argc, argv);
    const QString store = QString::fromLocal8Bit(argv[1]);
    const QString base = QString::fromLocal8Bit(argv[2]);
    const QDate from = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    const QDate to = QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate);
    platform::net::addCaCertificateForTesting(argv[5]);
    if (!OpenInternetSession())
        return 1;

    auto keeper = std::make_shared<BulletinKeeper>(store, QString(), [](const QString &problem) {
        std::cerr << problem.toStdString() << std::endl;
    });
    HistoryFetch fetch("USD", from, to, FetchSettings{InternetSession, platform::text::feedFormat(), keeper, base});

    // What the store holds, as another reader sees it: each day once, as soon as it is committed.
    std::set<QDate> seen;
    const auto look = [&] {
        BulletinStore reader(store);
        for (QDate day : reader.dates()) {
            if (seen.insert(day).second)
                std::cout << "kept " << day.toString(Qt::ISODate).toStdString() << std::endl;
        }
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, look);
    watch.start(5);
    QObject::connect(&fetch, &HistoryFetch::finished, &app, [&] {
        keeper->waitUntilWritten();
        look();
        std::cout << "done" << std::endl;
        app.quit();
    });
    fetch.start();
    const int status = app.exec();
    CloseInternetSession();
    return status;
}
