// The TFBootTCP dialog window.
#include "update/boot_tcp_dialog.h"

#include "app/services.h"

namespace trellan {

TFBootTCP::TFBootTCP(AppContext& ctx, Services& services, MainWindowApi& main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services), main_(main)
{
    setObjectName("FBootTCP");
    Set_Lang();
}

void TFBootTCP::Set_Lang() {}

} // namespace trellan
