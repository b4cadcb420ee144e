// The communication settings dialog: edits the wM-Bus mode and the Ethernet
// address, mask and gateway of the open configuration and saves them in its
// ParGen.xml. The values, checks and file format live in pargen_file.h and
// pargen_check.h; this class only moves them between the controls and there.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "comm/pargen_file.h"
#include "context/app_context.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trellan {

struct Services;

class TFParGen : public QDialog {
    Q_OBJECT
public:
    TFParGen(AppContext& ctx, Services& services, QWidget* parent = nullptr);

    void Set_Lang();

    // Checks the octet fields; on the first failure shows its message and
    // returns false. The focus stays where it is.
    bool Controllo_Dati();

    void Btn_OKClick();
    void Btn_CancelClick();

    // Stacks the two groups, places OK and Cancel under them and sizes the
    // window to fit.
    void Move_GroupBoxs();

    // Whether the user changed anything since the dialog last loaded its values.
    bool is_changed() const { return Is_Change; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void Collapse_Expand_Creation();
    void Btn_GB_Collapse(QPushButton* button);
    void Btn_GB_Expande(QPushButton* button);
    void On_Change();
    void On_Click();
    // True when the key was the full stop and has been dealt with.
    bool KeyPress(int field, const QKeyEvent& key);

    ParGenValues values_from_controls() const;
    void show_values(const ParGenValues& values);
    void set_group_contents_visible(QGroupBox* group, bool visible);
    void set_tab_order();
    void enable_gateway_fields();

    AppContext& ctx_;
    Services& services_;

    bool Is_Change = false;
    bool GB_wMBus_Visible = true;
    bool GB_Ethernet_Visible = true;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;

    QGroupBox* GB_wMBus = nullptr;
    QLabel* L_wMBus_Mode = nullptr;
    QComboBox* CB_wMBus_Mode = nullptr;
    QPushButton* Btn_wMBus_Collapse = nullptr;
    QPushButton* Btn_wMBus_Expande = nullptr;

    QGroupBox* GB_Ethernet = nullptr;
    QLabel* L_Eth_IP = nullptr;
    QLabel* L_Eth_SM = nullptr;
    QCheckBox* CB_Eth_EN_GAT = nullptr;
    // E_Eth_IP1..IP4, E_Eth_SM1..SM4, E_Eth_GAT1..GAT4, indexed by octet
    // field as ParGenValues::octets is: the order the full stop walks and the
    // order of the checks.
    std::array<QLineEdit*, pargen_octet_count> octet_fields_{};
    QPushButton* Btn_Ethernet_Collapse = nullptr;
    QPushButton* Btn_Ethernet_Expande = nullptr;

    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace trellan
