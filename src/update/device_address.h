// The device's IPv4 address as the update dialog handles it: four octet
// fields, and the check that splits a stored address back into them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trellan {

// Splits a dotted address into four parts and checks each is 0 to 255.
// Leading and trailing blanks (spaces) around the whole text and around each
// part are dropped; the parts come back as those trimmed texts, not as
// normalised numbers ("010" stays "010"), and each number is read with
// Text_To_Int, so "$FF" is 255. The first three dots split; anything after the
// third dot is the fourth part, so a fourth dot makes that part unreadable.
// The out-parameters may be written even when the result is false.
bool Valid_IP(std::string_view ip, std::string& ip1, std::string& ip2, std::string& ip3,
              std::string& ip4);

// The device's address from the four octet fields: each read with
// Text_To_Int (so "010" is 10, never octal 8, and "$FF" is 255) and written
// back in plain dotted decimal. Empty when a field is not a number from 0 to
// 255. The ping check, Next (Last_IP) and the updater's command line all use
// this one address, so the device checked is the device updated; it is
// always numeric, so nothing is ever looked up by name.
std::string device_address(const std::array<std::string, 4>& fields);

} // namespace trellan
