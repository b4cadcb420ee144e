// Local time and host name on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "common/win_text.h"
#include "platform/host_info.h"

namespace trellan {
namespace {

// Reads the fields as if they were UTC, so the ticks of a local time mean something only as a
// difference from another such value.
ULONGLONG ticks_of(const SYSTEMTIME& st)
{
    FILETIME ft{};
    ::SystemTimeToFileTime(&st, &ft);
    return (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

} // namespace

std::string local_time_iso8601(std::time_t when)
{
    // time_t counts seconds since 1970; FILETIME 100 ns steps since 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(when) + 11644473600ULL) * 10000000ULL;
    FILETIME utc_ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    ::FileTimeToSystemTime(&utc_ft, &utc);
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    // Local minus UTC in 100 ns steps, 600000000 to the minute: 09:41 against 08:41 gives
    // 36000000000, so 60 and +01:00. Signed, because west of UTC the difference is negative and
    // would wrap as ULONGLONG.
    const long long offset_minutes =
        (static_cast<long long>(ticks_of(local)) - static_cast<long long>(ticks_of(utc))) /
        600000000LL;
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld", local.wYear,
                  local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                  offset_minutes < 0 ? '-' : '+', std::llabs(offset_minutes) / 60,
                  std::llabs(offset_minutes) % 60);
    return text;
}

std::string host_name()
{
    wchar_t name[256] = {};
    // Goes in as the room in wchar_t and comes back as the length without the NUL, which bounds
    // the view below.
    DWORD size = 256;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return {};
    return from_utf16(std::wstring_view(name, size));
}

std::string process_id()
{
    return std::to_string(::GetCurrentProcessId());
}

} // namespace trellan
