// The language list's rules on Linux; see language_listing.h.
#include "platform/language_listing.h"

#include <system_error>

#include "common/atomic_file.h"

namespace trellan {

bool matches_lng_pattern(std::string_view name)
{
    constexpr std::string_view extension = ".lng";
    return name.size() > extension.size() && name.ends_with(extension);
}

bool listable_language_file(const std::filesystem::path& path)
{
    // symlink_status: a link is never listed, whatever it points to.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) || ec)
        return false;
    return is_readable_file(path);
}

} // namespace trellan
