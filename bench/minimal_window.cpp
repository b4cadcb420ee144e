// The yardstick for the start-up and memory benchmarks: the least a Qt 6
// Widgets program does to show a window as large as our main window with a
// line of text in it. The text matters: a window without any never sets up
// the font system, a cost that no window with a caption can avoid.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal window");
    window.setFixedSize(694, 352);
    auto* label = new QLabel("Begin", &window);
    label->move(16, 84);
    window.show();
    return app.exec();
}
