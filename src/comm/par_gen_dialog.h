// The communication settings dialog: edits the wM-Bus mode and the Ethernet
// address, mask and gateway of the open configuration and saves them in its
// ParGen.xml. The values, checks and file format live in pargen_file.h and
// pargen_check.h; this class only moves them between the controls and there.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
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

private:
    // A group box that folds to its caption strip and back. Only one of its
    // two buttons shows at a time; the bottom of `lowest` sets the unfolded
    // height.
    struct FoldGroup {
        QGroupBox* group = nullptr;
        QPushButton* collapse = nullptr;
        QPushButton* expand = nullptr;
        QWidget* lowest = nullptr;
        bool expanded = true;
    };

    void FormShow();
    // Shows the values of ParGen.xml (the defaults when there is none or it
    // cannot be read) and remembers its bytes; the edits are forgotten.
    void load_file();
    // Whether the file still holds the bytes the dialog last read.
    bool file_unchanged() const;
    void FormActivate();
    void Collapse_Expand_Creation();
    void Btn_GB_Collapse(FoldGroup& fold);
    void Btn_GB_Expande(FoldGroup& fold);
    void set_expanded(FoldGroup& fold, bool expanded);
    void On_Change();
    void On_Click();

    ParGenValues values_from_controls() const;
    void show_values(const ParGenValues& values);
    void set_group_contents_visible(const FoldGroup& fold, bool visible);
    void set_tab_order();
    void enable_gateway_fields();
    // Shows the network findings of the present values, or hides them.
    void show_findings();

    AppContext& ctx_;
    Services& services_;

    bool Is_Change = false;
    // The last opening found a ParGen.xml that could not be read; OK keeps it
    // beside the new one before replacing it.
    bool unreadable_file_ = false;
    // The bytes of ParGen.xml as the dialog last read or wrote them (nothing
    // while there was no file). OK compares the file with them, under the
    // configuration's lock, and asks before it replaces a file that another
    // program changed meanwhile.
    std::optional<std::string> file_bytes_;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;

    // GB_wMBus with Btn_wMBus_Collapse and Btn_wMBus_Expande.
    FoldGroup wmbus_fold_;
    QLabel* L_wMBus_Mode = nullptr;
    QComboBox* CB_wMBus_Mode = nullptr;

    // GB_Ethernet with Btn_Ethernet_Collapse and Btn_Ethernet_Expande.
    FoldGroup ethernet_fold_;
    QLabel* L_Eth_IP = nullptr;
    QLabel* L_Eth_SM = nullptr;
    QCheckBox* CB_Eth_EN_GAT = nullptr;
    // E_Eth_IP1..IP4, E_Eth_SM1..SM4, E_Eth_GAT1..GAT4, indexed by octet
    // field as ParGenValues::octets is: the order the full stop walks and the
    // order of the checks.
    std::array<QLineEdit*, pargen_octet_count> octet_fields_{};

    // The network findings under the groups; hidden while there are none.
    QLabel* L_Net_Findings = nullptr;

    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace trellan
