// Screen-reader announcements on Windows: a UI Automation notification event
// raised on the window's host provider. Qt's UI Automation bridge raises none
// for a label's text, whatever its role, so Narrator and NVDA would stay
// silent about a note that appears away from the focus.
#include <windows.h>

#include <oleauto.h>
#include <uiautomationcore.h>

#include "common/win_text.h"
#include "platform/announcer.h"

namespace trellan {
namespace {

// UiaRaiseNotificationEvent came with Windows 10 1709, after the SDK headers
// that mingw-w64 ships; its enumerations' values are those of
// uiautomationcore.h in the Windows SDK.
constexpr int notification_kind_other = 4;
constexpr int notification_processing_most_recent = 3;

using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

struct UiaCalls {
    HostProviderFromHwnd host_provider_from_hwnd = nullptr;
    RaiseNotificationEvent raise_notification_event = nullptr;
};

// Looked up once, at the first announcement: an older Windows (or Wine)
// without them still starts the program, which then announces nothing.
const UiaCalls& uia_calls()
{
    static const UiaCalls calls = [] {
        UiaCalls found;
        const HMODULE core =
            ::LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (core == nullptr)
            return found;
        // GetProcAddress hands every function back as FARPROC.
        found.host_provider_from_hwnd = reinterpret_cast<HostProviderFromHwnd>(
            reinterpret_cast<void*>(::GetProcAddress(core, "UiaHostProviderFromHwnd")));
        found.raise_notification_event = reinterpret_cast<RaiseNotificationEvent>(
            reinterpret_cast<void*>(::GetProcAddress(core, "UiaRaiseNotificationEvent")));
        return found;
    }();
    return calls;
}

// A BSTR freed at the end of the scope.
class Bstr {
public:
    explicit Bstr(const std::wstring& text)
        : s_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }

private:
    BSTR s_;
};

} // namespace

bool announce_to_screen_reader(std::uintptr_t native_window, const std::string& utf8_text)
{
    const UiaCalls& uia = uia_calls();
    const HWND window = reinterpret_cast<HWND>(native_window);
    if (uia.host_provider_from_hwnd == nullptr || uia.raise_notification_event == nullptr ||
        window == nullptr || !::IsWindow(window))
        return false;
    IRawElementProviderSimple* provider = nullptr;
    if (FAILED(uia.host_provider_from_hwnd(window, &provider)) || provider == nullptr)
        return false;
    const Bstr text(to_utf16(utf8_text));
    // One activity for every note: with "most recent", a note that replaces
    // one not yet spoken (progress lines) drops the stale one from the queue.
    const Bstr activity(L"Trellan.Note");
    const HRESULT raised = uia.raise_notification_event(provider, notification_kind_other,
                                                        notification_processing_most_recent,
                                                        text.get(), activity.get());
    provider->Release();
    return SUCCEEDED(raised);
}

} // namespace trellan
