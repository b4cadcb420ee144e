// Asks an X11 window to close the way a window manager's close box does: a
// WM_DELETE_WINDOW client message. The test displays have no window manager.
#pragma once

#include <X11/Xlib.h>

namespace trellan::test {

// `display_name` null means $DISPLAY. True when the message was sent.
inline bool send_close_request(const char* display_name, unsigned long window)
{
    Display* display = XOpenDisplay(display_name);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const int sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

} // namespace trellan::test
