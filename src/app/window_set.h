// The program's seven windows, created once in their fixed order and owned
// for the whole run, with the version-check worker that two of them share.
#pragma once

#include <memory>
#include <string>

#include "context/app_context.h"

namespace trellan {

struct Services;
class TFTrellaneFirmWare;
class TFAbout;
class TFNew_Project;
class TFOpenConf;
class TFSoftOptions;
class TFParGen;
class TFBootTCP;
class VersionCheckWorker;

struct Windows {
    // Loads the program's state at start into the context that every window
    // reads (start_program_state), then creates the main window. With `defer_dialogs` the six
    // others are created by create_dialogs(), once the main window is on screen; otherwise at once.
    Windows(AppContext& ctx, Services& services, const std::string& dir_app, bool defer_dialogs);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Creates the six dialogs in their order, children of the main window,
    // and connects them to it; does nothing once they exist.
    void create_dialogs();

    AppContext& ctx;
    Services& services;

    // Members are destroyed in reverse order: the worker first, so that no
    // answer reaches a window being destroyed, then the dialogs, then the
    // main window that is their parent.
    std::unique_ptr<TFTrellaneFirmWare> FTrellaneFirmWare;
    std::unique_ptr<TFAbout> FAbout;
    std::unique_ptr<TFNew_Project> FNew_Project;
    std::unique_ptr<TFOpenConf> FOpenConf;
    std::unique_ptr<TFSoftOptions> FSoftOptions;
    std::unique_ptr<TFParGen> FParGen;
    std::unique_ptr<TFBootTCP> FBootTCP;
    std::unique_ptr<VersionCheckWorker> version_check;
};

} // namespace trellan
