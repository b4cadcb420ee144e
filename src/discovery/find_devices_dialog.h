// "Find devices": which addresses answer on an adapter's network, with their
// hardware addresses, found while the technician watches; "Use" hands one
// address back to the update dialog. The search runs on a thread of its own
// and reports to the window by queued calls, so the window stays responsive.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "common/ipv4.h"
#include "context/app_context.h"
#include "discovery/device_sweep.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trellan {

struct Services;

class FindDevicesDialog : public QDialog {
    Q_OBJECT
public:
    // `system`: the ICMP, ARP and neighbour-table services the search uses.
    FindDevicesDialog(AppContext& ctx, Services& services, QWidget* parent = nullptr,
                      SweepSystem system = system_sweep());
    ~FindDevicesDialog() override;

    void Set_Lang();

    // The address chosen with Use, a double click or Enter.
    const std::optional<Ipv4Address>& chosen_address() const { return chosen_; }
    // Whether a search is running.
    bool searching() const { return running_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    // The adapters the reachability hint lists (loopback left out).
    void fill_adapters();
    void adapter_chosen();
    // A search over the chosen adapter and the range as typed; what is
    // refused is said in the status line.
    void start_search();
    void stop_search();
    void show_device(const FoundDevice& device);
    void show_progress(std::size_t asked, std::size_t total, std::size_t answered);
    void search_ended(const SweepOutcome& outcome);
    void show_status(const std::string& text);
    void use_selected();
    void selection_changed();

    AppContext& ctx_;
    Services& services_;
    SweepSystem system_;

    std::thread worker_;
    std::atomic<bool> stop_{false};
    // Reports of an earlier search that arrive late are dropped.
    unsigned generation_ = 0;
    bool running_ = false;
    std::optional<Ipv4Address> chosen_;

    QFrame* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Adapter = nullptr;
    QComboBox* CB_Adapter = nullptr;
    QLabel* L_Range = nullptr;
    QLineEdit* E_Range = nullptr;
    QProgressBar* PB_Find = nullptr;
    QPushButton* Btn_Stop = nullptr;
    QLabel* L_Find_Status = nullptr;
    QTreeWidget* LV_Devices = nullptr;
    QFrame* P_Button = nullptr;
    QPushButton* Btn_Rescan = nullptr;
    QPushButton* Btn_Use = nullptr;
    QPushButton* Btn_Close = nullptr;
};

} // namespace trellan
