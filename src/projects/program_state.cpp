// The program's state at start; see program_state.h.
#include "projects/program_state.h"

#include "context/program_folders.h"
#include "context/settings_file.h"
#include "i18n/language.h"
#include "projects/project_folders.h"

namespace trellan {

bool start_program_state(AppContext& ctx, const std::string& dir_app, MissingFolders missing)
{
    // The string table starts empty; the language fills it below.
    ctx.Lang_Strings.clear();
    if (missing == MissingFolders::create)
        set_program_folders(ctx, dir_app);
    else
        place_program_folders(ctx, dir_app);
    Load_Setting(ctx);
    Load_Language(ctx);
    // The configuration that was open last, if its folder is still there.
    const bool reopened = reopen_last_project(ctx);
    Set_Files(ctx);
    return reopened;
}

} // namespace trellan
