// What windows ask of the desktop and the system, behind interfaces that
// tests answer: modal message boxes, opening a web address, the clock, ICMP
// echo, HTTP, starting the updater and listing the network adapters. Also the guard that keeps an
// error inside a handler from escaping into Qt's event loop.
#pragma once

#include <QObject>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace trellan {

class Clock;
class EchoClient;
class HttpClient;
class NetworkAdapters;
class ProgramLauncher;

// The button of a confirmation box that Enter presses before the user
// chooses: No where Yes would throw work away.
enum class DefaultAnswer { yes, no };

// Every box bears the program's title, and afterwards the window that was
// active has the focus again.
class MessageBoxes {
public:
    MessageBoxes();
    virtual ~MessageBoxes() = default;
    // An error box: error icon, one OK button.
    virtual void error(QWidget* parent, const std::string& text) = 0;
    // A confirmation box with Yes and No; true only for Yes.
    virtual bool confirm(QWidget* parent, const std::string& text, DefaultAnswer preselected) = 0;

    // What a box says of a failure that brings no text of its own, in the
    // program's language; the program sets it whenever the language changes.
    const std::string& unexpected_error_text() const { return unexpected_error_; }
    void set_unexpected_error_text(std::string text) { unexpected_error_ = std::move(text); }

private:
    std::string unexpected_error_;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop's browser: false when none took it.
    virtual bool open(const std::string& url) = 0;
};

// The real ones: QMessageBox and QDesktopServices.
MessageBoxes& qt_message_boxes();
UrlOpener& desktop_url_opener();

// Everything the windows need from outside the program, gathered so that the
// program passes the real services and tests pass their own.
struct Services {
    MessageBoxes& boxes;
    UrlOpener& urls;
    Clock& clock;
    EchoClient& echo;
    HttpClient& http;
    ProgramLauncher& launcher;
    NetworkAdapters& adapters;
};

// Runs `fn` on the window thread once the events queued before it are
// handled; callable from any thread.
void on_window_thread(std::function<void()> fn);

// Runs a handler's body; an exception that escapes it is shown in an error
// box with its own text, and the program goes on.
template <class Fn>
void guarded(MessageBoxes& boxes, QWidget* parent, Fn&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        boxes.error(parent, e.what());
    } catch (...) {
        boxes.error(parent, boxes.unexpected_error_text());
    }
}

// Connects a control's `signal` to its handler in `window`, run by
// guarded(). Every handler of a control is connected through here, so none
// holds its own guard and none is left without. The handler takes the
// signal's arguments or none.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connect_guarded(Sender* sender, Signal signal, QWidget* window,
                                        MessageBoxes& boxes, Handler handler)
{
    return QObject::connect(sender, signal, window, [&boxes, window, handler](const auto&... args) {
        guarded(boxes, window, [&] {
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    });
}

} // namespace trellan
