// What the dialogs may ask of the main window, so that they depend on this
// small interface rather than on the window itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace trellan {

class MainWindowApi {
public:
    virtual ~MainWindowApi() = default;

    // Every window applies the reloaded string table.
    virtual void Change_Language() = 0;
    // Starts a program and waits for it to end, at most the launch time-out;
    // the windows repaint but take no input meanwhile. Does nothing while a
    // program it started earlier is still running.
    virtual void Start_Program(const std::string& NomeSW, const std::string& Parameter,
                               std::uint8_t tipo) = 0;
    // Starts or stops the version-check timer by the two internet switches.
    virtual void update_timer_state() = 0;
    // Asks the maker's server for a newer version without blocking the window;
    // `on_result` runs later on the window thread. When a check is already
    // running, no second request is sent (false) and `on_result` gets the
    // answer of the running one.
    virtual bool start_version_check(std::function<void(bool newer)> on_result) = 0;
};

} // namespace trellan
