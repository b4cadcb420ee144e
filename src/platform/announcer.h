// Speaking a short text through the desktop's screen reader without moving the
// focus to it: a note that appears in a window while the user works elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace trellan {

// Tells the desktop's screen reader of a short text that appeared in a window
// without taking the focus. Returns false where the system offers no such
// announcement (Linux: the accessibility bridge already does it through the
// note's role). `native_window` is the top-level window's system handle
// (QWidget::winId() of the window; an HWND on Windows).
bool announce_to_screen_reader(std::uintptr_t native_window, const std::string& utf8_text);

} // namespace trellan
