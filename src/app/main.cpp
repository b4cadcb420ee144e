// Program start: the application object, the windows in their order, then
// the event loop until the main window closes.
#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include "app/main_window.h"
#include "app/program.h"
#include "common/product.h"
#include "platform/program_folder.h"
#include "view/form.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName("Trellan_wMBus_Ethernet");
    // Every folder and file of the program lies beside the executable; with
    // no sure place for them it must not fall back to the working folder.
    const trellan::Result<std::string> folder = trellan::program_folder();
    if (!folder) {
        QMessageBox box(QMessageBox::Critical, trellan::qs(std::string(trellan::SW_Code)),
                        trellan::qs(folder.message()));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    // The program has no command-line options; Qt's own are consumed above.
    trellan::Program program(trellan::real_services(), *folder, /*defer_dialogs=*/true);
    // Another copy runs on this folder and has said so; this one ends
    // without writing anything.
    if (!program.may_run())
        return 1;
    // A log-out or `kill` ends the program as its close box does, with the
    // settings written. Destroyed before the program.
    const auto termination = trellan::close_on_termination_requests(program);
    // The end of the desktop session (a Windows log-off or shut-down, a
    // session manager on Linux) asks every program to commit its data while
    // it still may: the same close, settings written.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program.main_window(),
                     [&program](QSessionManager&) { program.main_window().close_on_request(); });
    program.main_window().show();
    // The dialogs follow as soon as the event loop runs, after the main
    // window has been put on screen.
    QTimer::singleShot(0, &program.main_window(), [&program] { program.create_dialogs(); });
    return app.exec();
}
