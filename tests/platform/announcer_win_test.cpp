// A UI Automation notification raised on a real top-level window. Wine's UI
// Automation may lack the call or refuse it; either way the program must go
// on at once, with a plain yes or no.
#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <chrono>
#include <cstdint>
#include <iostream>

#include "platform/announcer.h"

namespace trellan {
namespace {

// A top-level window of a class of our own, as the program's windows are;
// destroyed at the end of the scope unless the test does it first.
class TopLevelWindow {
public:
    TopLevelWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TrellanAnnouncerTest";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"Notes \u6C34", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~TopLevelWindow() { destroy(); }
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND get() const { return hwnd_; }
    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(hwnd_); }
    void destroy()
    {
        if (hwnd_ != nullptr)
            ::DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }

private:
    HWND hwnd_ = nullptr;
};

// Called on the window's own thread, as the program does from its window
// thread (which Qt has made a single-threaded OLE apartment): UI Automation
// may send the window messages meanwhile.
TEST(Announcer, aRealWindowGetsAnAnswerAtOnce)
{
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    TopLevelWindow window;
    ASSERT_NE(window.get(), nullptr) << ::GetLastError();
    ::ShowWindow(window.get(), SW_SHOWNOACTIVATE);
    const HMODULE core = ::LoadLibraryW(L"UIAutomationCore.dll");
    const bool has_calls = core != nullptr &&
                           ::GetProcAddress(core, "UiaHostProviderFromHwnd") != nullptr &&
                           ::GetProcAddress(core, "UiaRaiseNotificationEvent") != nullptr;
    // Windows 10 1709 and later raise it; Wine may only carry a stub.
    const bool wine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    std::cout << "UIAutomationCore.dll " << (has_calls ? "has" : "lacks")
              << " the notification calls\n";
    for (const char* text : {"Device 192.168.1.10 answers", "Mise à jour terminée: 水", ""}) {
        SCOPED_TRACE(text);
        const auto started = std::chrono::steady_clock::now();
        const bool announced = announce_to_screen_reader(window.handle(), text);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        std::cout << "announce_to_screen_reader(\"" << text << "\"): " << std::boolalpha
                  << announced << "\n";
        if (has_calls && !wine) {
            EXPECT_TRUE(announced);
        }
        if (!has_calls) {
            EXPECT_FALSE(announced);
        }
    }
    window.destroy();
    ::OleUninitialize();
}

TEST(Announcer, noWindowIsNoAnnouncement)
{
    TopLevelWindow window;
    ASSERT_NE(window.get(), nullptr) << ::GetLastError();
    const std::uintptr_t gone = window.handle();
    window.destroy();
    EXPECT_FALSE(announce_to_screen_reader(gone, "Ping failed"));
    EXPECT_FALSE(announce_to_screen_reader(0, "Ping failed"));
}

} // namespace
} // namespace trellan
