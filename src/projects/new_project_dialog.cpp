// The TFNew_Project dialog window.
#include "projects/new_project_dialog.h"

#include "app/services.h"

namespace trellan {

TFNew_Project::TFNew_Project(AppContext& ctx, Services& services, QWidget* parent)
    : QDialog(parent), ctx_(ctx), services_(services)
{
    setObjectName("FNew_Project");
    Set_Lang();
}

void TFNew_Project::Set_Lang() {}

} // namespace trellan
