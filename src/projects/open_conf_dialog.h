// The TFOpenConf dialog window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "context/app_context.h"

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

private:
    AppContext& ctx_;
    Services& services_;

};

} // namespace trellan
