// What one update of a device is and what became of it: the request, the
// image's facts, the outcome of the updater and of the check of the device,
// the verdict and its sentences, and the handover report. The run itself is
// update_run.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "context/configuration.h"
#include "i18n/str.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"
#include "update/journal.h"
#include "update/ping_check.h"
#include "update/updater_command.h"

namespace trellan {

struct AppContext;

// One press of Execute: which configuration goes to which device, how.
struct UpdateRequest {
    Configuration configuration;
    // The address the updater is given (dotted decimal), the one the ping
    // check reached.
    std::string device;
    UpdateOptions options;
    // The program folder (where the updater lies) and MASTER.
    std::string dir_app;
    std::string dir_master;

    bool operator==(const UpdateRequest&) const = default;
};

// The updater program the request starts.
std::string updater_program(const UpdateRequest& request);
// Its parameter text (see updater_command.h), byte for byte.
std::string updater_parameter_text(const UpdateRequest& request);
// The option words as sent, joined by blanks: "FW FR PW PR", "NO" for each
// unticked box.
std::string option_words(const UpdateOptions& options);

// What the image built from a configuration's ParGen.xml holds, as the
// device will take it.
struct ImageFacts {
    std::string mode; // "S", "T" or the stored number
    std::string address, mask, gateway; // dotted; gateway empty for none
    int prefix = 0; // of the mask, nearest valid
    std::uint32_t checksum = 0;
    std::string sha256;
};

// Builds the image from the configuration's ParGen.xml as Update Device
// does (nothing is written) and reads its values; the reason when the file
// cannot be read.
Result<ImageFacts> image_facts(const Configuration& configuration);

// What the check after a successful updater found.
enum class Verification {
    not_run, // the updater did not end with 0
    answered, // the device answered at its new address
    silent, // it did not answer within the bound
    stopped, // the check was stopped (Stop, the dialog closed)
    no_address, // ParGen.xml could not be read: no address to check
    own_address, // the address is this computer's: no answer can be the device's
};

struct CommissionResult {
    Configuration configuration;
    // Why nothing was started (another update holds the configuration or
    // the device, a lock cannot be taken, a path is too long); empty when
    // the updater was started.
    std::vector<Sentence> refusal;
    // A path that goes with the refusal, on a line of its own.
    std::string refusal_detail;
    std::string program;
    LaunchOutcome launch;
    Verification verification = Verification::not_run;
    // The address checked (from the configuration's settings) and the time
    // the check took.
    std::string verify_address;
    std::uint32_t verify_ms = 0;
    // Why the address could not be read (no_address).
    std::string settings_problem;
    // Why the device may not answer (silent).
    std::optional<Sentence> hint;
    JournalRecord record;
    Status journal;
    Status report;
};

// The overall verdict, for colour and exit status.
enum class Verdict { commissioned, failed, unknown };
Verdict commission_verdict(const CommissionResult& result);

// The verdict as sentences: the updater's outcome, the check's, the hint,
// and a journal or report that could not be written.
std::vector<Sentence> commission_sentences(const CommissionResult& result);
// The updater's outcome as sentences (not found, not started, its exit).
std::vector<Sentence> launch_sentences(const CommissionResult& result);
// The check's outcome as sentences (with the hint when it got no answer).
std::vector<Sentence> verification_sentences(const CommissionResult& result);

// Writes the configuration's report.html anew from its settings, image and
// journal, in the language of `ctx`; atomically.
Status write_report(const AppContext& ctx, const Configuration& configuration);

// The journal's words for a launch's outcome and a check's result.
std::string launch_outcome_word(const LaunchOutcome& outcome);
std::string verification_word(Verification verification);

} // namespace trellan
