// One update of a device, as the window's Execute and the console's
// `trellan update` both run it, in stages: the image as Update Device builds
// it, the checks before the updater, the updater and its wait, the check of
// the device at its new address, and the record (journal and report). Each
// stage is reported as it starts, once a second while it waits, and with
// its result; the front ends only show these events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "context/configuration_lock.h"
#include "update/commission.h"

namespace trellan {

enum class UpdateStage { image, checks, updater, verification, record };

struct UpdateEvent {
    enum class Kind { started, progress, finished };
    Kind kind = Kind::started;
    UpdateStage stage = UpdateStage::image;
    // progress: the time waited so far and the most it may last.
    std::uint32_t elapsed_ms = 0;
    std::uint32_t bound_ms = 0;
    // The address the stage works at (the updater's, the check's); the
    // program or file it works on.
    std::string subject;
    // finished: whether the update goes on, and what the stage found.
    bool ok = true;
    std::vector<Sentence> sentences;
    // A text of the system's or a path that goes with them, on a line of
    // its own.
    std::string detail;
};

using UpdateEvents = std::function<void(const UpdateEvent&)>;

// Starts the updater and waits for it: the main window's Start_Program,
// which keeps the windows painted and their input blocked meanwhile, or the
// launcher itself in the console program.
class UpdaterStarter {
public:
    virtual ~UpdaterStarter() = default;
    virtual LaunchOutcome start_updater(const std::string& program, const std::string& parameter,
                                        const LaunchOptions& options) = 0;
};

// What a run talks to besides files.
struct UpdateServices {
    UpdaterStarter& starter;
    EchoClient& echo;
    Clock& clock;
    EventPump& events;
    NetworkAdapters& adapters;
};

// Where the device locks are kept: a folder beside the program.
std::string device_locks_folder(const AppContext& ctx);

// Update Device's first step: builds the image from the configuration's
// ParGen.xml and writes bin/bank.bin, holding the configuration's lock
// meanwhile. The result's sentences say why when it did not; `hold`, when
// given, keeps the lock for the steps that follow.
struct ImageStep {
    bool ok = false;
    std::vector<Sentence> sentences;
    // The refusal's plain text when the image itself could not be built or
    // written (the builder's own message).
    std::string problem;
};
ImageStep build_update_image(const AppContext& ctx, const Configuration& configuration,
                             const UpdateEvents& events = {}, Hold* hold = nullptr);

// The checks before the updater, without running anything: what would
// refuse the update, and what the technician should know first (an address
// that belongs to this computer).
std::vector<Sentence> update_warnings(const Configuration& configuration,
                                      NetworkAdapters& adapters);

// The rest of one update, from the checks to the record. A refused update
// (the configuration or the device held by another update, a lock that
// cannot be taken, a path the updater cannot take) starts nothing and
// writes nothing: result.refusal says why.
CommissionResult run_update(const AppContext& ctx, const UpdateRequest& request,
                            UpdateServices services, std::uint32_t verify_bound_ms,
                            const UpdateEvents& events = {});

// A refused update's sentences and detail as one text.
std::string refusal_text(const AppContext& ctx, const CommissionResult& result);

} // namespace trellan
