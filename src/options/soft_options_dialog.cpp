// The TFSoftOptions dialog window.
#include "options/soft_options_dialog.h"

#include "app/services.h"

namespace trellan {

TFSoftOptions::TFSoftOptions(AppContext& ctx, Services& services, MainWindowApi& main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services), main_(main)
{
    setObjectName("FSoftOptions");
    Set_Lang();
}

void TFSoftOptions::Set_Lang() {}

} // namespace trellan
