// Selvoran's entry: the application object, its title and texts, the one window, the event loop.
// Closing the window ends the loop (the last window closed quits), and the window's destruction
// closes the internet session.
#include <QApplication>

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
    TSelvoranForm SelvoranForm;
    SelvoranForm.show();
    return QApplication::exec();
}
