// The language list's rules on Windows; see language_listing.h.
#include "platform/language_listing.h"

#include <windows.h>

namespace trellan {

// Both tests judge one candidate without opening it: the name by its last four characters, with
// only A to Z folded to lower case, the path by the attribute bits the system reports for it.
bool matches_lng_pattern(std::string_view name)
{
    constexpr std::string_view extension = ".lng";
    if (name.size() <= extension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i])
            return false;
    }
    return true;
}

bool listable_language_file(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD allowed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL |
                              FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // One bit outside the mask is enough to refuse: hidden plus archive (0x22) leaves 0, archive
    // plus read-only (0x21) leaves 1.
    return (attributes & ~allowed) == 0;
}

} // namespace trellan
