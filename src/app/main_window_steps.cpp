// The main window's steps that open the other windows.
#include <QDialog>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/window_set.h"
#include "comm/par_gen_dialog.h"
#include "options/soft_options_dialog.h"
#include "projects/new_project_dialog.h"
#include "projects/open_conf_dialog.h"
#include "projects/project_folders.h"
#include "update/boot_tcp_dialog.h"
#include "update/update_run.h"
#include "view/keys.h"
#include "view/services.h"

namespace trellan {

void TFTrellaneFirmWare::Change_Language()
{
    Set_Lang();
    // The box speaks the new language at once, not from the next opening.
    show_configuration_state();
    emit language_changed();
}

namespace {

// A dialog of the main window, with the focus back on the main window once
// it has closed.
int run_dialog(QDialog& dialog)
{
    const ReturnFocus return_focus;
    return dialog.exec();
}

} // namespace

void TFTrellaneFirmWare::show_about()
{
    run_dialog(*windows_.FAbout);
}

bool TFTrellaneFirmWare::show_options()
{
    return run_dialog(*windows_.FSoftOptions) == QDialog::Accepted;
}

void TFTrellaneFirmWare::show_communication_settings()
{
    run_dialog(*windows_.FParGen);
}

void TFTrellaneFirmWare::Create_New_Project()
{
    // The dialog has set Proj_Name, Proj_Dir and File_ParGen on OK.
    if (run_dialog(*windows_.FNew_Project) == QDialog::Accepted)
        show_configuration_open();
}

void TFTrellaneFirmWare::Open_Project()
{
    if (run_dialog(*windows_.FOpenConf) != QDialog::Accepted)
        return;
    trellan::Open_Project(ctx_, windows_.FOpenConf->Name_Conf);
    if (ctx_.project_open())
        show_configuration_open();
    else
        show_no_configuration();
}

void TFTrellaneFirmWare::Update_Device()
{
    // A configuration file that cannot be read, or an image that cannot be
    // written, ends here: sending a stale or missing image to the device
    // would be worse than not opening the update dialog. So does another
    // update of this configuration, running in another program.
    const ImageStep image = build_update_image(ctx_, open_configuration(ctx_));
    if (!image.ok) {
        services_.boxes.error(this, image.problem.empty() ? sentences_text(ctx_, image.sentences)
                                                          : image.problem);
        return;
    }
    run_dialog(*windows_.FBootTCP);
}

} // namespace trellan
