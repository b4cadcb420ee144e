// The checks of the communication settings dialog and the order in which the
// full stop moves through its twelve octet fields.
#pragma once

#include "comm/pargen_file.h"

namespace trellan {

// Checks the octet fields in the order IP1..IP4, SM1..SM4 and, only when the
// gateway is enabled, GAT1..GAT4; each must read as 0..255 with
// Text_To_Int(text, -1). Returns 0 when all pass, otherwise the string-table
// index of the first failing field's message (91 for IP1 up to 102 for GAT4).
// The mode is not checked.
int Controllo_Dati(const ParGenValues& values);

// The octet field (0..11, same order as above) that the full stop moves to
// from `field`, or -1 from the last field (GAT4) and for any other number.
int next_octet_field(int field);

} // namespace trellan
