// The device update dialog: page 1 takes the device's address and checks by
// ping that it answers, page 2 chooses the transfer options and runs the
// external updater.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "context/app_context.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trellan {

struct Services;
class MainWindowApi;

class TFBootTCP : public QDialog {
    Q_OBJECT
public:
    TFBootTCP(AppContext& ctx, Services& services, MainWindowApi& main, QWidget* parent = nullptr);

    void Set_Lang();

    // The last ping check found the device; the only gate of Next.
    bool esegui_ping() const { return Esegui_Ping; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void LbButton1Click();
    void LbButton2Click();
    void LbButton4Click();

    void show_page_1();
    void show_page_2();
    void show_ping_result(const std::string& text, const QColor& colour);
    // The four octet fields joined as typed.
    std::string typed_address() const;

    AppContext& ctx_;
    Services& services_;
    MainWindowApi& main_;

    bool Esegui_Ping = false;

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

    QLabel* L_Options = nullptr;
    QCheckBox* CB_Firmware = nullptr;
    QCheckBox* CB_Read_Firm = nullptr;
    QCheckBox* CB_Conf = nullptr;
    QCheckBox* CB_Read_Conf = nullptr;

    QFrame* P_Button = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Next = nullptr;
    QPushButton* Btn_Update = nullptr;

    // What each page shows; the other page's controls are hidden.
    std::vector<QWidget*> page_1_;
    std::vector<QWidget*> page_2_;
};

} // namespace trellan
