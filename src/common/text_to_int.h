// The program's one conversion of text to a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace trellan {

// Accepts optional leading spaces, an optional "+" or "-", then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may
// follow. Leading zeros are decimal ("010" is 10). Empty text, a sign or prefix
// without digits, any other character, or a decimal value outside the 32-bit
// range gives `fallback`. Up to eight hexadecimal digits are a 32-bit pattern,
// so "$FFFFFFFF" is -1.
std::int32_t Text_To_Int(std::string_view text, std::int32_t fallback);

} // namespace trellan
