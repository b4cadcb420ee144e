// The software options dialog: the language of the whole program, chosen from
// pages of six flags, and the two internet switches with a manual check for a
// newer version.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "context/app_context.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace trellan {

struct Services;
class VersionCheckWorker;
enum class VersionOutcome;
class ClickLabel;
class LinkLabel;

class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    // `version_check` answers the manual check; the main window's timer
    // shares it, so a click and a tick never send two requests.
    TFSoftOptions(AppContext& ctx, Services& services, VersionCheckWorker& version_check,
                  QWidget* parent = nullptr);

    void Set_Lang();

    // The language files found at the last opening, and the page shown.
    const std::vector<std::string>& SL_Languages() const { return SL_Languages_; }
    int Show_Page() const { return Show_Page_; }
    // The language shown as selected; Lang_Name takes it only with OK.
    const std::string& Language_In_Use() const { return Language_In_Use_; }

signals:
    // A language was chosen and confirmed: the string table holds it now,
    // every window is to show it.
    void language_changed();
    // OK: the context holds the dialog's language and internet switches.
    void options_accepted();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int slot_count = 6;

    void FormCreate();
    void FormShow();
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(QPushButton* sender);
    void LangClick(int slot);
    void Update_CheckBox();
    void CB_En_ConClick();
    void Btn_OKClick();
    void Btn_Check_UpdateClick();
    void LL_Check_UpdateLinkClick(const QString& link);

    void show_selected_language();
    void show_page_label(int page, int pages);
    void show_flag(ClickLabel* picture, const std::string& language);
    void show_check_result(VersionOutcome answer);

    AppContext& ctx_;
    Services& services_;
    VersionCheckWorker& version_check_;

    std::vector<std::string> SL_Languages_;
    int Show_Page_ = 1;
    std::string Language_In_Use_;
    // Counts the openings, so that a check still out when the dialog closed
    // does not write into a later opening.
    unsigned opening_ = 0;

    QFrame* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PC_Options = nullptr;
    QWidget* TS_Language = nullptr;
    QLabel* L_Sel_Lang = nullptr;
    std::array<ClickLabel*, slot_count> I_L{};
    std::array<ClickLabel*, slot_count> L_L{};
    QPushButton* Btn_Prev = nullptr;
    QLabel* L_Page_Lang = nullptr;
    QPushButton* Btn_Next = nullptr;
    QWidget* TS_Con_Options = nullptr;
    QCheckBox* CB_En_Con = nullptr;
    QCheckBox* CB_Update = nullptr;
    QPushButton* Btn_Check_Update = nullptr;
    LinkLabel* LL_Check_Update = nullptr;
    QFrame* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace trellan
