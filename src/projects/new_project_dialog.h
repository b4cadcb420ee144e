// The TFNew_Project dialog window: the user names a new configuration, and the
// dialog creates its folders and makes it the open one.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "context/app_context.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trellan {

struct Services;

class TFNew_Project : public QDialog {
    Q_OBJECT
public:
    TFNew_Project(AppContext& ctx, Services& services, QWidget* parent = nullptr);

    void Set_Lang();

    // Creates the configuration named in E_New_Proj; a refused name is
    // reported and the dialog stays open with the text as typed.
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // True when the key was Enter and has been handled here.
    bool E_New_ProjKeyPress(const QKeyEvent& key);

    AppContext& ctx_;
    Services& services_;

    QFrame* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* E_New_Proj = nullptr;
    QFrame* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

} // namespace trellan
