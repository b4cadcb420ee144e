// The yardstick for the start-up and memory benchmarks: the least a Qt 6
// Widgets program does to show a window as large as our main window.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal window");
    window.setFixedSize(694, 352);
    window.show();
    return app.exec();
}
