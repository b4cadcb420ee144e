// Messages of locks; see lock_messages.h.
#include "i18n/lock_messages.h"

namespace trellan {

// The match is exact and case-sensitive; any other program name, even an empty one, passes through
// untranslated.
std::string holder_word(const AppContext& ctx, const std::string& program)
{
    if (program == "window")
        return str(ctx, Str::LockHolderWindow);
    if (program == "console")
        return str(ctx, Str::LockHolderConsole);
    return program;
}

std::string found_word(const AppContext& ctx, LockPathKind kind)
{
    switch (kind) {
    case LockPathKind::folder:
        return str(ctx, Str::FoundFolder);
    case LockPathKind::link:
        return str(ctx, Str::FoundLink);
    case LockPathKind::fifo:
        return str(ctx, Str::FoundFifo);
    case LockPathKind::device:
        return str(ctx, Str::FoundDevice);
    // Also catches a kind added later, so the message never lacks its words.
    default:
        return str(ctx, Str::FoundNotAFile);
    }
}

// The holder's word is translated here, so it keeps this language even if the sentence is turned
// into text after a language change.
Sentence busy_sentence(const AppContext& ctx, const LockHolder& holder,
                       const Configuration& configuration, const std::string& device)
{
    // Order matters: the first value fills %1, so here `since` is %5, but %6 in the device
    // sentence.
    if (device.empty())
        return {Str::UpdateConfigurationBusy,
                {configuration.name, holder_word(ctx, holder.program), holder.host, holder.process,
                 holder.since}};
    // Names the holder's configuration, which may differ from `configuration`, unused in this
    // case.
    return {Str::UpdateDeviceBusy,
            {device, holder.configuration, holder_word(ctx, holder.program), holder.host,
             holder.process, holder.since}};
}

Sentence hold_refusal(const AppContext& ctx, const HoldAttempt& attempt,
                      const Configuration& configuration, const std::string& device)
{
    if (attempt.kind == LockAttempt::Kind::busy)
        return busy_sentence(ctx, attempt.holder, configuration, device);
    // A reason wins over `found`: with an empty reason and a folder at the path, %2 becomes the
    // FoundFolder text.
    return {
        Str::LockUnavailable,
        {attempt.path, attempt.reason.empty() ? found_word(ctx, attempt.found) : attempt.reason}};
}

} // namespace trellan
