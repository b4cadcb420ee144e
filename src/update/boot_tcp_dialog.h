// The device update dialog: page 1 takes the device's address and checks by
// ping that it answers, page 2 chooses the transfer options and runs the
// external updater.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "platform/process.h"
#include "update/update_run.h"
#include "view/widgets.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trellan {

struct Services;
class LinkLabel;

class TFBootTCP : public QDialog {
    Q_OBJECT
public:
    TFBootTCP(AppContext& ctx, Services& services, QWidget* parent = nullptr);

    void Set_Lang();

    // The last ping check found the device. Next also needs the fields to
    // still show the address that check reached.
    bool esegui_ping() const { return Esegui_Ping; }

    // How Execute starts the updater and waits for it: the main window's
    // Start_Program.
    void set_updater_starter(UpdaterStarter* starter) { starter_ = starter; }

    // Escape, Cancel or the close box. While the device is checked after an
    // update, they stop the check instead and leave the verdict to be read;
    // the next one closes the dialog.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void LbButton1Click();
    void LbButton2Click();
    void LbButton4Click();

    void show_page_1();
    void show_page_2();
    void show_ping_result(const std::string& text, const QColor& colour);
    // The ping hint under LPing; an empty text hides it.
    void show_ping_hint(const std::string& text);
    // Why the device at `address` may not answer, as far as this computer's
    // adapters tell.
    std::string ping_hint(const std::string& address) const;
    // The summary of what Execute will send, on page 2.
    void show_summary();
    // Sizes the window and moves the button panel for the note shown.
    void fit_to_notes();
    // Shows or hides Stop during the check after an update, sized to its
    // caption.
    void show_stop_verify(bool shown);
    // The address the four octet fields give, in dotted decimal; empty when
    // a field is not an octet.
    std::string shown_address() const;
    // Any edit of an octet field: an earlier check no longer counts.
    void address_edited();
    // The verdict of an update, or its progress, under the summary.
    void show_result(const std::string& text, const QColor& colour,
                     Announce announce = Announce::now);
    // Whether a progress line of `stage` at `elapsed_ms` is to be heard.
    Announce progress_announcement(UpdateStage stage, std::uint32_t elapsed_ms);
    // One event of the update run, as Execute shows it.
    void show_update_event(const UpdateEvent& event);
    void show_report_link(bool shown);
    void LL_ReportClick();
    // Opens "Find devices"; the address chosen there fills the four fields,
    // and a new ping check is needed before Next.
    void LL_Find_DevicesClick();

    AppContext& ctx_;
    Services& services_;

    bool Esegui_Ping = false;
    // The address that the last successful check reached; what Next stores
    // and the updater is given.
    std::string checked_address_;
    // Counts edits of the address fields, so a check can tell that the
    // fields changed while it ran.
    unsigned address_edits_ = 0;
    // Set when the dialog is closed; a running check then ends at once.
    bool closed_ = false;
    // Set by Stop during the check after an update.
    bool verify_stopped_ = false;
    // A ping check runs; Ping does nothing meanwhile.
    bool ping_running_ = false;
    // The stage whose progress was last told to screen readers, and when.
    std::optional<UpdateStage> announced_stage_;
    std::uint32_t announced_at_ms_ = 0;
    UpdaterStarter* starter_ = nullptr;

    QFrame* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;

    QLabel* L_IP_Address = nullptr;
    std::array<QLineEdit*, 4> E_IP{};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* L_Ping = nullptr;
    QPushButton* Btn_Ping = nullptr;
    QLabel* LPing = nullptr;
    QLabel* L_Ping_Hint = nullptr;
    // Under the hint, shown with it.
    LinkLabel* LL_Find_Devices = nullptr;

    QLabel* L_Options = nullptr;
    QCheckBox* CB_Firmware = nullptr;
    QCheckBox* CB_Read_Firm = nullptr;
    QCheckBox* CB_Conf = nullptr;
    QCheckBox* CB_Read_Conf = nullptr;
    QLabel* L_Update_Summary = nullptr;
    QLabel* L_Update_Result = nullptr;
    LinkLabel* LL_Report = nullptr;

    QFrame* P_Button = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Next = nullptr;
    QPushButton* Btn_Update = nullptr;
    QPushButton* Btn_Stop_Verify = nullptr;

    // What each page shows; the other page's controls are hidden.
    std::vector<QWidget*> page_1_;
    std::vector<QWidget*> page_2_;
};

} // namespace trellan
