// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// How long the window's event loop stands still during one fetch, in the real window: a 1 ms
// heartbeat timer on the window's thread notes the longest gap between two of its ticks, from the
// press of "Getir" until the grid holds the new rows and has been painted.
//
//   bench_responsive URL [--blocking]
//
// Prints one line: the longest pause in milliseconds. With --blocking the press runs the fetch
// the way the window did before its exchange moved to a worker thread: the whole exchange and the
// load in the button's handler, on the window's thread (TRequest::Execute, then LoadRates); that
// is the baseline the figure is compared with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/startup.h"
#include "internet/internet.h"
#include "main/mainunit.h"
#include "platform/net/net.h"
#include "platform/ui/errordisplay.h"

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_responsive URL [--blocking]\n");
        return 2;
    }
    const std::string url = argv[1];
    const bool blocking = argc > 2 && std::strcmp(argv[2], "--blocking") == 0;

    const platform::net::GlobalInit internetLayer;
    QApplication app(argc, argv);
    setUpApplication(app);
    QString failure;
    const platform::ui::ErrorSinkScope errors([&](const QString &, const QString &text) { failure = text; });

    TSelvoranForm form;
    form.LoaderTimer->stop();
    form.setStorePath(QString()); // measures the fetch, and keeps nothing in the user's store
    form.EditURL->setText(QString::fromStdString(url));
    form.show();

    if (blocking) {
        QObject::disconnect(form.ButtonFetch, nullptr, &form, nullptr);
        QObject::connect(form.ButtonFetch, &QPushButton::clicked, &form, [&] {
            platform::ui::guarded([&] {
                form.ButtonFetch->setEnabled(false);
                TRequest request;
                request.Prepare("GET", url);
                request.Execute(InternetSession);
                form.LoadRates(request.Response.GetContentText());
                form.ButtonFetch->setEnabled(true);
            });
        });
    }

    QElapsedTimer sinceTick;
    QElapsedTimer sincePress;
    qint64 longest = 0;
    qint64 longestAt = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (!sinceTick.isValid()) {
            sinceTick.start();
            return;
        }
        const qint64 pause = sinceTick.restart();
        if (pause > longest) {
            longest = pause;
            longestAt = sincePress.isValid() ? sincePress.elapsed() : -1;
        }
    });

    // The heartbeat runs from before the press, so a press that blocks shows as one long pause.
    int ticksBeforePress = 0;
    bool pressed = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pressed) {
            if (++ticksBeforePress < 20)
                return;
            pressed = true;
            longest = 0;
            sincePress.start();
            form.ButtonFetch->click();
            return;
        }
        if (form.fetchUnderWay() || !form.ButtonFetch->isEnabled())
            return;
        watch.stop();
        // Let the grid paint the new rows before the measure ends.
        QTimer::singleShot(50, &app, [&] { QApplication::quit(); });
    });
    QTimer::singleShot(200, &watch, [&] {
        heartbeat.start();
        watch.start();
    });
    QApplication::exec();

    if (!failure.isEmpty() || form.CDSKurlar.rowCount() == 0) {
        std::fprintf(stderr, "bench_responsive: the fetch failed: %s\n", qPrintable(failure));
        return 1;
    }
    if (std::getenv("BENCH_DEBUG") != nullptr)
        std::fprintf(stderr, "longest pause %lld ms, ending %lld ms after the press\n",
                     static_cast<long long>(longest), static_cast<long long>(longestAt));
    std::printf("%lld\n", static_cast<long long>(longest));
    return 0;
}
