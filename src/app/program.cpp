// Creates the windows in their fixed order and owns them for the run.
#include "app/program.h"

#include "app/about_window.h"
#include "app/main_window.h"
#include "comm/par_gen_dialog.h"
#include "options/soft_options_dialog.h"
#include "platform/http_get.h"
#include "platform/icmp_echo.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "update/boot_tcp_dialog.h"

namespace trellan {

// Members are destroyed in reverse order: the dialogs before the main window
// that is their parent.
struct Program::Owned {
    std::unique_ptr<TFTrellaneFirmWare> main;
    std::unique_ptr<TFAbout> about;
    std::unique_ptr<TFNew_Project> new_project;
    std::unique_ptr<TFOpenConf> open_conf;
    std::unique_ptr<TFSoftOptions> soft_options;
    std::unique_ptr<TFParGen> par_gen;
    std::unique_ptr<TFBootTCP> boot_tcp;
};

Program::Program(Services& services, const std::string& dir_app, bool defer_dialogs)
    : services_(services), owned_(std::make_unique<Owned>())
{
    // The main window's creation fills the context that every later window
    // reads, so it comes first.
    owned_->main = std::make_unique<TFTrellaneFirmWare>(ctx_, services, dir_app);
    TFTrellaneFirmWare& main = *owned_->main;
    windows_.FTrellaneFirmWare = &main;
    main.set_windows(&windows_, [this] { create_dialogs(); });
    if (!defer_dialogs)
        create_dialogs();
}

void Program::create_dialogs()
{
    if (owned_->about)
        return;
    Services& services = services_;
    TFTrellaneFirmWare& main = *owned_->main;
    owned_->about = std::make_unique<TFAbout>(services, &main);
    windows_.FAbout = owned_->about.get();
    owned_->new_project = std::make_unique<TFNew_Project>(ctx_, services, &main);
    windows_.FNew_Project = owned_->new_project.get();
    owned_->open_conf = std::make_unique<TFOpenConf>(ctx_, services, &main);
    windows_.FOpenConf = owned_->open_conf.get();
    owned_->soft_options = std::make_unique<TFSoftOptions>(ctx_, services, main, &main);
    windows_.FSoftOptions = owned_->soft_options.get();
    owned_->par_gen = std::make_unique<TFParGen>(ctx_, services, &main);
    windows_.FParGen = owned_->par_gen.get();
    owned_->boot_tcp = std::make_unique<TFBootTCP>(ctx_, services, main, &main);
    windows_.FBootTCP = owned_->boot_tcp.get();
}

Program::~Program() = default;

Services& real_services()
{
    static std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    static std::unique_ptr<HttpClient> http = make_curl_http_client();
    static Services services{qt_message_boxes(), desktop_url_opener(), system_clock(), *echo, *http};
    return services;
}

} // namespace trellan
