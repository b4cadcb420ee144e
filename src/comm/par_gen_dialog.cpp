// The TFParGen dialog window.
#include "comm/par_gen_dialog.h"

#include "app/services.h"

namespace trellan {

TFParGen::TFParGen(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services)
{
    setObjectName("FParGen");
    Set_Lang();
}

void TFParGen::Set_Lang() {}

} // namespace trellan
