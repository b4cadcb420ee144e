// The updater's command line; see updater_command.h.
#include "update/updater_command.h"
#include "context/configuration.h"

#include "common/text.h"
#include "context/app_context.h"
#include "platform/process.h"

namespace trellan {

std::string updater_program_path(const std::string& dir_app)
{
    return join_path(dir_app, "TCP_48213_Update.exe");
}

std::string updater_firmware_path(const std::string& dir_master)
{
    return join_path(dir_master, "sim48213.sim");
}

std::string updater_image_path(const std::string& proj_dir)
{
    return configuration_at(proj_dir).image();
}

std::string updater_parameter_text(const std::string& address, const UpdateOptions& options,
                                   const std::string& dir_master, const std::string& proj_dir)
{
    std::string text = address;
    text += " 2007 ";
    text += options.firmware ? "FW " : "NO ";
    text += options.read_firm ? "FR " : "NO ";
    text += options.conf ? "PW " : "NO ";
    text += options.read_conf ? "PR " : "NO ";
    // Quoted so that the updater gets each path whole: a program folder may
    // hold blanks, and on some systems double quotes or backslashes too.
    text += quote_command_argument(updater_firmware_path(dir_master)) + " ";
    text += quote_command_argument(updater_image_path(proj_dir));
    return text;
}

std::string updater_path_too_long(const std::string& dir_app, const std::string& dir_master,
                                  const std::string& proj_dir, std::size_t limit)
{
    for (const std::string& path :
         {updater_program_path(dir_app), updater_firmware_path(dir_master),
          updater_image_path(proj_dir)})
        // Counted in characters, as the system counts a path's length.
        if (to_u32(path).size() > limit)
            return path;
    return {};
}

} // namespace trellan
