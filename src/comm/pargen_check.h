// The checks of the communication settings dialog's octet fields.
#pragma once

#include <optional>

#include "comm/pargen_file.h"
#include "i18n/str.h"

namespace trellan {

// Checks the octet fields in the order IP1..IP4, SM1..SM4 and, only when the
// gateway is enabled, GAT1..GAT4; each must read as 0..255 with
// Text_To_Int(text, -1). Returns the message of the first failing field
// (Str::Ip1Range up to Str::Gateway4Range), nothing when all pass. The mode is
// not checked.
std::optional<Str> Controllo_Dati(const ParGenValues& values);

} // namespace trellan
