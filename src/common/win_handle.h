// Owns a Win32 handle and closes it once. Built for Windows only.
#pragma once

#include <windows.h>

#include <utility>

namespace trellan {

// Takes either kind of "no handle" that Win32 calls return: a null one
// (CreateProcessW, DuplicateHandle) or INVALID_HANDLE_VALUE (CreateFileW).
class WinHandle {
public:
    explicit WinHandle(HANDLE h = nullptr) : h_(h) {}
    ~WinHandle() { reset(); }
    WinHandle(WinHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    WinHandle& operator=(WinHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    void reset()
    {
        if (valid())
            ::CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_;
};

} // namespace trellan
