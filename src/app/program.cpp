// Creates the windows in their fixed order and owns them for the run.
#include "app/program.h"

#include <ctime>

#include "app/about_window.h"
#include "app/main_window.h"
#include "comm/par_gen_dialog.h"
#include "context/configuration_lock.h"
#include "context/program_folders.h"
#include "i18n/lock_messages.h"
#include "i18n/str.h"
#include "options/soft_options_dialog.h"
#include "options/version_check.h"
#include "platform/file_lock.h"
#include "platform/host_info.h"
#include "platform/http_get.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "projects/program_state.h"
#include "update/boot_tcp_dialog.h"
#include "view/form.h"
#include "view/services.h"

namespace trellan {

Windows::Windows(AppContext& context, Services& desktop, const std::string& dir_app,
                 bool defer_dialogs)
    : ctx(context), services(desktop),
      version_check(std::make_unique<VersionCheckWorker>(desktop.http))
{
    // The state every window reads is there before the first one.
    start_program_state(ctx, dir_app);
    FTrellaneFirmWare = std::make_unique<TFTrellaneFirmWare>(ctx, services, *this);
    if (!defer_dialogs)
        create_dialogs();
}

Windows::~Windows() = default;

void Windows::create_dialogs()
{
    if (FAbout)
        return;
    TFTrellaneFirmWare* main = FTrellaneFirmWare.get();
    FAbout = std::make_unique<TFAbout>(services, main);
    FNew_Project = std::make_unique<TFNew_Project>(ctx, services, main);
    FOpenConf = std::make_unique<TFOpenConf>(ctx, services, main);
    FSoftOptions = std::make_unique<TFSoftOptions>(ctx, services, *version_check, main);
    FParGen = std::make_unique<TFParGen>(ctx, services, main);
    FBootTCP = std::make_unique<TFBootTCP>(ctx, services, main);

    // A new language reaches the dialogs in this order, after the main window.
    const auto follow_language = [main](auto* dialog) {
        QObject::connect(main, &TFTrellaneFirmWare::language_changed, dialog,
                         [dialog] { dialog->Set_Lang(); });
    };
    follow_language(FBootTCP.get());
    follow_language(FNew_Project.get());
    follow_language(FOpenConf.get());
    follow_language(FSoftOptions.get());
    follow_language(FParGen.get());

    QObject::connect(FSoftOptions.get(), &TFSoftOptions::language_changed, main,
                     &TFTrellaneFirmWare::Change_Language);
    QObject::connect(FSoftOptions.get(), &TFSoftOptions::options_accepted, main,
                     &TFTrellaneFirmWare::update_timer_state);
    FBootTCP->set_updater_starter(main);
}

Program::Program(Services& services, const std::string& dir_app, bool defer_dialogs)
    : windows_(ctx_, services, dir_app, defer_dialogs)
{
    // The locks this program takes name it so in another program's message.
    set_lock_program("window");
    // The program's state at start has fixed Dir_App and loaded the
    // language the messages below are shown in.
    // The system's lock ends with the process that holds it, so a copy that
    // crashed never blocks the next start, and an empty or garbled file
    // left by a power cut is simply taken over. The file's text only names
    // the holder.
    const std::string lock_path = join_path(ctx_.Dir_App, folder_lock_name);
    LockHolder me;
    me.program = "window";
    me.host = host_name();
    me.process = process_id();
    me.since = local_time_iso8601(std::time(nullptr));
    LockAttempt attempt = try_lock_file(lock_path, holder_text(me));
    if (attempt.kind == LockAttempt::Kind::busy) {
        may_run_ = false;
        services.boxes.error(nullptr, str(ctx_, Str::AlreadyRunning, {ctx_.Dir_App}));
        return;
    }
    // A pipe, a folder, a link or a device where the lock belongs is never
    // opened: the program cannot tell whether another copy runs.
    const bool not_a_file =
        attempt.kind == LockAttempt::Kind::refused && attempt.found != LockPathKind::regular;
    if (not_a_file) {
        may_run_ = false;
        services.boxes.error(
            nullptr, str(ctx_, Str::LockNotAFile, {lock_path, found_word(ctx_, attempt.found)}));
        return;
    }
    folder_lock_ = std::move(attempt.lock);
    // A folder that refuses the lock file is told here; the program can do
    // nothing about a lock it cannot write.
    if (!check_folder_writable(ctx_.Dir_App).ok())
        services.boxes.error(nullptr, str(ctx_, Str::ProgramFolderNotWritable, {ctx_.Dir_App}));
}

Program::~Program() = default;

std::unique_ptr<TerminationWatch> close_on_termination_requests(Program& program)
{
    TFTrellaneFirmWare* main = &program.main_window();
    return watch_termination_requests([main] {
        QMetaObject::invokeMethod(
            main, [main] { main->close_on_request(); }, Qt::QueuedConnection);
    });
}

Services& real_services()
{
    static std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    static std::unique_ptr<HttpClient> http = make_curl_http_client();
    static std::unique_ptr<ProgramLauncher> launcher = make_process_launcher();
    static std::unique_ptr<NetworkAdapters> adapters = make_system_network_adapters();
    static Services services{
        qt_message_boxes(), desktop_url_opener(), system_clock(), *echo, *http, *launcher,
        *adapters};
    return services;
}

} // namespace trellan
