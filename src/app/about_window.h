// The information window: which software this is, its codes and version, and
// the maker's web address. Its texts are fixed English and do not follow the
// language.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace trellan {

struct Services;
class ClickLabel;

class TFAbout : public QDialog {
    Q_OBJECT
public:
    TFAbout(Services& services, QWidget* parent = nullptr);

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Label4Click();

    Services& services_;
    ClickLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label12 = nullptr;
    ClickLabel* Label4 = nullptr;
    QPushButton* LbButton1 = nullptr;
};

} // namespace trellan
