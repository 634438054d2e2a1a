// Selvoran's entry: the application object, its title and texts, the one window, the event loop.
// Closing the window ends the loop (the last window closed quits), and the window's destruction
// cancels a fetch under way and closes the internet session. SIGTERM and SIGINT close the window
// the same way.
#include <QApplication>

#include "app/quitonsignal.h"
#include "app/startup.h"
#include "main/mainunit.h"
#include "platform/net/net.h"

int main(int argc, char *argv[])
{
    const platform::net::GlobalInit internetLayer; // before any internet call, gone after the last
    std::jthread fontConfig = warmUpFontConfig(); // while the application connects to the display
    QApplication app(argc, argv);
    if (fontConfig.joinable())
        fontConfig.join();
    setUpApplication(app);
    const QuitOnSignal quitOnSignal;
    TSelvoranForm SelvoranForm;
    SelvoranForm.show();
    return QApplication::exec();
}
