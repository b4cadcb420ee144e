// What the communication settings say about the network when their fields
// are read together: a mask with a hole, an address that no device can take,
// a gateway the device cannot reach. Findings only inform; they never stop a
// save and never change what is written.
#pragma once

#include <string>
#include <vector>

#include "comm/pargen_file.h"
#include "i18n/str.h"
#include "platform/network_adapters.h"

namespace trellan {

// One finding: a sentence with the values in it.
using NetFinding = Sentence;

// The findings for the address, mask and (when ticked) gateway, in that
// order. A field that does not read as an octet is the check's business and
// gives no finding here; so does the gateway while it is off.
std::vector<NetFinding> network_findings(const ParGenValues& values);

// The same, and that the address is one of this computer's own (an
// adapter's), where no device can be told apart from the computer. The
// loopback range has its finding in the list above already.
std::vector<NetFinding> network_findings(const ParGenValues& values,
                                         const std::vector<AdapterAddress>& adapters);

} // namespace trellan
