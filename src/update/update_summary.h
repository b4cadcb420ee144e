// What an update will send, shown before Execute: the configuration, the
// device, the settings the image holds, the image itself, and whatever is
// missing for the updater to do its work.
#pragma once

#include <string>
#include <vector>

#include "i18n/str.h"

namespace trellan {

struct AppContext;

// The summary for the open configuration of `ctx`, updated at the device
// address `device` (dotted), with the firmware to be written when
// `firmware`. Reads ParGen.xml, builds the image from it as Update Device
// does and compares it with bin/bank.bin; nothing is written. The lines:
// - the configuration's name and the device's address;
// - mode, address/prefix and gateway (or none) as the image holds them, and
//   that the device moves when that address is not `device`;
// - each octet of ParGen.xml that is not a number from 0 to 255, with the
//   byte the image holds instead;
// - the image's size and stored checksum (hexadecimal);
// - what is missing: the updater program, the firmware file in MASTER
//   (only when `firmware`), bank.bin, or a bank.bin other than the image.
// A ParGen.xml that cannot be read gives its reason in place of the values.
std::vector<Sentence> update_summary(const AppContext& ctx, const std::string& device,
                                     bool firmware);

// Whether a line of the summary says that something the updater needs is
// missing or wrong, so that it stands out from the rest.
bool summary_line_needs_attention(const Sentence& line);

} // namespace trellan
