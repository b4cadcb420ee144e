// SHA-256 of a byte string, from the system's own cryptography: nettle on
// Linux, CNG (BCrypt) on Windows.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

} // namespace trellan
