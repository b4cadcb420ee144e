// The TFOpenConf dialog window.
#include "projects/open_conf_dialog.h"

#include "app/services.h"

namespace trellan {

TFOpenConf::TFOpenConf(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services)
{
    setObjectName("FOpenConf");
    Set_Lang();
}

void TFOpenConf::Set_Lang() {}

} // namespace trellan
