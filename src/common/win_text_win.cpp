// UTF-8 / UTF-16 conversion and error texts for the Windows services.
#include "common/win_text.h"

#include <windows.h>

namespace trellan {

std::wstring to_utf16(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string from_utf16(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring win_path(const std::filesystem::path& path)
{
    // Folders stop at 248 characters (room for an 8.3 name), files at 260;
    // anything from the lower bound on takes the long form.
    constexpr std::size_t short_limit = 248;
    const std::wstring& native = path.native();
    if (native.size() < short_limit)
        return native;
    const auto is_sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool drive =
        native.size() >= 3 && native[1] == L':' && is_sep(native[2]) &&
        ((native[0] >= L'A' && native[0] <= L'Z') || (native[0] >= L'a' && native[0] <= L'z'));
    const bool unc = native.size() >= 3 && is_sep(native[0]) && is_sep(native[1]) &&
                     native[2] != L'?' && native[2] != L'.';
    if (!drive && !unc)
        return native; // relative, or already in a long or device form
    // The long form is taken as it stands: separators must be backslashes
    // and "." and ".." resolved beforehand. A UNC path is resolved behind its
    // two leading separators, which the library would fold into one.
    std::wstring normal =
        (unc ? std::filesystem::path(native.substr(2)) : path).lexically_normal().native();
    for (wchar_t& c : normal)
        if (c == L'/')
            c = L'\\';
    return (unc ? L"\\\\?\\UNC\\" : L"\\\\?\\") + normal;
}

std::string win_error_text(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    std::string out = from_utf16(text);
    if (out.empty())
        out = "system error";
    return out + " (" + std::to_string(code) + ")";
}

} // namespace trellan
