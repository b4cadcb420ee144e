// The external updater's location and command line.
#pragma once

#include <cstddef>
#include <string>

namespace trellan {

// What the updater is asked to do: one option word each, "NO" when off.
struct UpdateOptions {
    bool firmware = true; // FW
    bool read_firm = true; // FR
    bool conf = true; // PW
    bool read_conf = true; // PR

    bool operator==(const UpdateOptions&) const = default;
};

// The updater program beside this one.
std::string updater_program_path(const std::string& dir_app);

// The firmware file the updater writes, in MASTER.
std::string updater_firmware_path(const std::string& dir_master);
// The configuration image the updater writes, in the configuration's bin.
std::string updater_image_path(const std::string& proj_dir);

// The updater's parameter text: the device address, " 2007 ", one option word
// per check box ("FW ", "FR ", "PW ", "PR ", or "NO " when unchecked), then the
// firmware file in MASTER and the configuration image, each between double
// quotes, with one blank between them and nothing after the last quote. A
// double quote inside a path, and backslashes right before one, are escaped
// as quote_command_argument does, so split_command_line gives the paths back
// whole.
std::string updater_parameter_text(const std::string& address, const UpdateOptions& options,
                                   const std::string& dir_master, const std::string& proj_dir);

// The first of the updater's paths (its own, the firmware, the image) longer
// than `limit` characters, or empty when every one fits. An updater that does
// not know long paths can neither be started from nor open a longer one.
std::string updater_path_too_long(const std::string& dir_app, const std::string& dir_master,
                                  const std::string& proj_dir, std::size_t limit);

} // namespace trellan
