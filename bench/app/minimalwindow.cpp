// The start-up baseline: a Qt 6 window of Selvoran's size that only shows itself.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.resize(641, 347);
    window.show();
    return QApplication::exec();
}
