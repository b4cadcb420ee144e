// The TFOpenConf dialog window: lists the configuration folders and lets the
// user choose the one to open. The main window reads Name_Conf after OK.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "context/app_context.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace trellan {

struct Services;

class TFOpenConf : public QDialog {
    Q_OBJECT
public:
    TFOpenConf(AppContext& ctx, Services& services, QWidget* parent = nullptr);

    void Set_Lang();

    // The configuration folders found at the last showing.
    std::vector<std::string> SL;
    // The configuration chosen in the list; kept between showings.
    std::string Name_Conf;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void ListBox1Click();
    // Places the controls for the current client size: the list follows all
    // four edges, the buttons stay at the right.
    void arrange();

    AppContext& ctx_;
    Services& services_;

    QFrame* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QFrame* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace trellan
