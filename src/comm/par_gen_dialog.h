// The TFParGen dialog window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "context/app_context.h"

namespace trellan {

struct Services;


class TFParGen : public QDialog {
    Q_OBJECT
public:
    TFParGen(AppContext& ctx, Services& services, QWidget* parent = nullptr);

    void Set_Lang();

private:
    AppContext& ctx_;
    Services& services_;

};

} // namespace trellan
