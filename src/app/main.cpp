// Program start: the application object, the windows in their order, then
// the event loop until the main window closes.
#include <QApplication>

#include "app/main_window.h"
#include "app/program.h"
#include "view/form.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName("Trellan_wMBus_Ethernet");
    // The program has no command-line options; Qt's own are consumed above.
    trellan::Program program(trellan::real_services(), trellan::ss(QCoreApplication::applicationDirPath()));
    program.main_window().show();
    return app.exec();
}
