// The TFSoftOptions dialog window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "context/app_context.h"

namespace trellan {

struct Services;
class MainWindowApi;

class TFSoftOptions : public QDialog {
    Q_OBJECT
public:
    TFSoftOptions(AppContext& ctx, Services& services, MainWindowApi& main, QWidget* parent = nullptr);

    void Set_Lang();

private:
    AppContext& ctx_;
    Services& services_;
    MainWindowApi& main_;
};

} // namespace trellan
