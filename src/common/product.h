// Built-in product constants and the maker's web addresses. These are not
// settings: they are fixed when the program is built.
#pragma once

#include <string>
#include <string_view>

#include "maker_host.h"
#include "product_version.h"

namespace trellan {

inline constexpr std::string_view SW_Code = "SW48213";
inline constexpr std::string_view hd_code = "HD48213";
inline constexpr std::string_view mn_code = "MN48213";
inline constexpr std::string_view SW_Desc = "M-Bus Wireless - Repeater";
// The version, from project() in CMakeLists.txt.
inline constexpr std::string_view sw_version = TRELLAN_VERSION;

// The maker's web host, from the MAKER_HOST build setting.
inline constexpr std::string_view maker_host = TRELLAN_MAKER_HOST;

// Main window title: the maker's domain, then the product line (the trailing
// blank is part of the title).
inline std::string SW_Title()
{
    return std::string(maker_host) + " - Configurator SW48213 - M-Bus Wireless - Repeater ";
}

// The maker's home page, opened from the main window and the information window.
inline std::string maker_home_url()
{
    return "http://" + std::string(maker_host) + "/HOME/default.asp?frompg=SW48213";
}

// The version question sent to the maker's server.
inline std::string version_check_url()
{
    return "http://" + std::string(maker_host) + "/home/download/GetversionSW.asp?nomesw=SW48213";
}

// The download page named by the "new version" links.
inline std::string download_page_url()
{
    return "http://" + std::string(maker_host) + "/Home/download/download.asp#HD48213";
}

} // namespace trellan
