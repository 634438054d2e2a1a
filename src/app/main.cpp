// Selvoran's entry: the command line (options, and the URL or day to start with), the application
// object, its title and texts, the one window, the event loop.
// Closing the window ends the loop (the last window closed quits), and the window's destruction
// cancels a fetch under way and closes the internet session. SIGTERM and SIGINT close the window
// the same way.
// libcurl and the libraries it brings are not linked into the program: they live in the internet
// helper, a process of its own, started once the window is on screen.
#include <csignal>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "app/commandline.h"
#include "app/quitonsignal.h"
#include "app/startup.h"
#include "main/mainunit.h"
#include "platform/net/helper.h"
#include "platform/net/net.h"
#include "platform/ui/firstpaint.h"

namespace {

// The internet helper: under the library folder of the prefix the program is installed in, or,
// in the build tree, beside the program. When neither holds it, the first place is named in the
// error.
std::string internetHelperPath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral("/" SELVORAN_NET_HELPER_DIR_FROM_PROGRAM "/" SELVORAN_NET_HELPER_NAME));
    const QString beside = QDir::cleanPath(programDir + QStringLiteral("/" SELVORAN_NET_HELPER_NAME));
    const QString &path = !QFileInfo::exists(installed) && QFileInfo::exists(beside) ? beside : installed;
    return QFile::encodeName(path).toStdString();
}

} // namespace

int main(int argc, char *argv[])
{
    // A write beyond the file size limit (ulimit -f) then fails with EFBIG, and is reported like
    // any other failed write, instead of ending the program with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> answered = answerInformationRequest(argc, argv)) // needs no display
        return *answered;
    const platform::net::GlobalInit internetLayer; // before any internet call, gone after the last
    std::jthread fontConfig = warmUpFontConfig(); // while the application connects to the display
    QApplication app(argc, argv);                 // takes Qt's own options out of the command line
    if (fontConfig.joinable())
        fontConfig.join();
    const CommandLine line = readCommandLine(QApplication::arguments());
    if (const std::optional<int> refused = refuseBadCommandLine(line, QApplication::arguments().value(0)))
        return *refused;
    setUpApplication(app);
    platform::net::setHelperPath(internetHelperPath());
    const QuitOnSignal quitOnSignal;
    TSelvoranForm SelvoranForm;
    // Before the event loop runs, so the start-up fetch takes it.
    if (line.start)
        SelvoranForm.EditURL->setText(*line.start);
    // The internet helper starts, and sets libcurl and its TLS library up, while the start-up timer
    // runs, so the first exchange finds it ready; the window's first paint waits for none of it.
    platform::ui::afterFirstPaint(SelvoranForm, [] { platform::net::startHelperInBackground(); });
    SelvoranForm.show();
    return QApplication::exec();
}
