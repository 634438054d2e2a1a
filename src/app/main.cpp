// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Selvoran's entry: the command line (options, and the URL or day to start with), the application
// object, its title and texts, the one window, the event loop. --help, --version and --print
// answer before any of that, without a display (--print: printrates).
// Closing the window ends the loop (the last window closed quits), and the window's destruction
// cancels a fetch under way and closes the internet session. SIGTERM and SIGINT close the window
// the same way.
// The internet layer is linked in: what its first exchange needs (libcurl's and the TLS library's
// set-up, the trust store, the desktop's proxy settings) is made on threads of its own just after
// the window's first paint, while the start-up timer runs.
#include <csignal>

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>

#include "app/commandline.h"
#include "app/printrates.h"
#include "app/quitonsignal.h"
#include "app/startup.h"
#include "bulletins/bulletinsource.h"
#include "main/mainunit.h"
#include "refresh/wakewatch.h"
#include "platform/net/net.h"
#include "platform/ui/firstpaint.h"

int main(int argc, char *argv[])
{
    dropRelativeXdgHomes(); // before any thread reads the environment
    // A write beyond the file size limit (ulimit -f) then fails with EFBIG, and is reported like
    // any other failed write, instead of ending the program with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> answered = answerInformationRequest(argc, argv)) // needs no display
        return *answered;
    if (informationRequest(argumentsOf(argc, argv)) == CommandLineRequest::Print)
        return printRates(argc, argv);
    platform::net::GlobalInit internetLayer; // before any internet call, gone after the last
    // The asks the windows cancelled as they closed end before the internet layer goes.
    const auto asksEnded = qScopeGuard([] { waitForAsks(); });
    std::jthread fontConfig = warmUpFontConfig(); // while the application connects to the display
    QApplication app(argc, argv);                 // takes Qt's own options out of the command line
    if (fontConfig.joinable())
        fontConfig.join();
    const CommandLine line = readCommandLine(QApplication::arguments());
    if (const std::optional<int> refused = refuseBadCommandLine(line, QApplication::arguments().value(0)))
        return *refused;
    setUpApplication(app);
    const QuitOnSignal quitOnSignal;
    TSelvoranForm SelvoranForm;
    // Before the event loop runs, so the start-up fetch takes it.
    if (line.start)
        SelvoranForm.EditURL->setText(*line.start);
    // The internet layer's set-up runs while the start-up timer does, so the first exchange finds
    // it ready; the window's first paint waits for none of it. An exchange that starts before the
    // set-up has ended waits for the part it needs.
    platform::ui::afterFirstPaint(SelvoranForm, [&internetLayer] { internetLayer.prepareInBackground(); });
    // The window hears of the machine waking up and of its network coming back from the system
    // bus, opened on a worker: a bus that is slow, stuck or absent costs the window nothing.
    const auto *wakeWatch = new WakeWatch(WakeWatch::systemBus(), &SelvoranForm); // owned by the window
    QObject::connect(wakeWatch, &WakeWatch::wokeUp, &SelvoranForm, [&SelvoranForm] { SelvoranForm.wokeUp(); });
    SelvoranForm.show();
    return QApplication::exec();
}
