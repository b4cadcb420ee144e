// The main window: the three steps of the work on one configuration, the
// active-configuration box, and the icon buttons for information, options and
// closing. Its creation fills the application context that every later
// window reads.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "context/app_context.h"
#include "platform/process.h"
#include "update/update_run.h"

class QLabel;
class QPushButton;
class QTimer;
class QFrame;

namespace trellan {

struct Services;
struct Windows;
class ClickLabel;
class LinkLabel;

class TFTrellaneFirmWare : public QWidget, public UpdaterStarter {
    Q_OBJECT
public:
    // Creates the window and runs its creation handler on the program's
    // state, which `ctx` holds already. `windows` is the set this window belongs
    // to; its dialogs are created before any step that opens one, and its
    // version-check worker answers the timer.
    TFTrellaneFirmWare(AppContext& ctx, Services& services, Windows& windows);

    void Set_Lang();
    // The string table holds a new language: this window shows it, then
    // every other window (language_changed).
    void Change_Language();
    void Save_Setting();
    void Update_Device();
    // Starts a program and waits for it and every process it starts to end,
    // at most the launch time-out; the windows repaint but take no input
    // meanwhile. `options` says where its output goes and what it keeps
    // (the update run gives the configuration's updater.log and its locks).
    // A request to end the program (close_on_request) ends the wait at
    // once, the program left running, and then closes as requested. Returns
    // what happened, and keeps it for last_launch().
    LaunchOutcome Start_Program(const std::string& NomeSW, const std::string& Parameter,
                                std::uint8_t tipo, LaunchOptions options = {});
    // The update run's way to the updater: Start_Program with its window
    // shown (tipo 0).
    LaunchOutcome start_updater(const std::string& program, const std::string& parameter,
                                const LaunchOptions& options) override;
    // What the last Start_Program did; nothing before the first.
    const std::optional<LaunchOutcome>& last_launch() const { return last_launch_; }
    void Create_New_Project();
    void Open_Project();
    void Set_Files();

    // Starts the version-check timer when both internet switches are on and
    // stops it otherwise. Enabling a running timer leaves it running.
    void update_timer_state();
    QTimer* Timer_Update() const { return timer_; }

    // The two states of the active-configuration box.
    void show_no_configuration();
    void show_configuration_open();
    // The one of the two that holds now.
    void show_configuration_state();

    // Shows or hides the link to a newer version with its current text.
    void show_update_link(bool newer);

    // Ends the program on a request from outside (a log-out, `kill`) as the
    // close box does, settings written: open dialogs are dismissed as by
    // Cancel first, then the main window closes. Settings that cannot be
    // written are reported on standard error, not in a box that no one would
    // answer.
    void close_on_request();

signals:
    // After this window has taken a new language; the dialogs follow.
    void language_changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void Btn_Click(QPushButton* sender);
    void Btn_CloseClick();
    void Btn_OpzClick();
    void L_TavrinClick();
    void LL_UpdateLinkClick(const QString& link);
    void Timer_UpdateTimer();
    void show_about();
    bool show_options();
    void show_communication_settings();
    // Why closing could not save: in an error box, or on standard error
    // while the close was requested from outside.
    void report_close_failure(const std::string& message);

    AppContext& ctx_;
    Services& services_;
    Windows& windows_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    LinkLabel* LL_Update = nullptr;
    QPushButton* Btn_Info = nullptr;
    QPushButton* Btn_Opz = nullptr;
    QPushButton* Btn_Close = nullptr;
    QTimer* timer_ = nullptr;
    QLabel* L_Begin = nullptr;
    QLabel* L_Name_Conf = nullptr;
    QLabel* L_Name_Conf_L2 = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* L_Step_1 = nullptr;
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Open = nullptr;
    QLabel* L_Step_2 = nullptr;
    QPushButton* Btn_Prm_Gen = nullptr;
    QLabel* L_Step_3 = nullptr;
    QPushButton* Btn_CreateBin = nullptr;
    QFrame* Shape1 = nullptr;
    ClickLabel* L_Tavrin = nullptr;

    // Start_Program is waiting for a launched program: a request to end
    // waits for the wait to give up first.
    bool waiting_for_program_ = false;
    // close_on_request() is closing the window.
    bool closing_on_request_ = false;

    // A request to end came during that wait; the wait gives up at its next
    // poll and the close follows once it has.
    std::atomic<bool> end_requested_ = false;
    std::optional<LaunchOutcome> last_launch_;
};

} // namespace trellan
