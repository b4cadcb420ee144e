// IPv4 addresses and subnets; see ipv4.h.
#include "common/ipv4.h"

#include <bit>

#include "common/text.h"
#include "common/text_to_int.h"

namespace trellan {

// Turns octet texts into 32-bit addresses and works on masks as bit patterns. Dotted text passes
// through split_dotted and then from_octets, and both test the parts with read_octet, so one rule
// decides what an octet is. prefix_length and nearest_mask compare against the contiguous masks
// that mask_of_prefix builds, and the subnet texts show a dotted mask when prefix_length gives
// nothing.
std::optional<std::uint8_t> read_octet(std::string_view text)
{
    // The fallback of -1 fails the range check, so unreadable text is refused just like a negative
    // number. Hexadecimal forms pass: "$FF" is 255.
    const std::int32_t n = Text_To_Int(text, -1);
    if (n < 0 || n > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

std::optional<std::array<std::string, 4>> split_dotted(std::string_view text)
{
    std::array<std::string, 4> parts;
    std::string_view rest = trim_blanks(text);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        parts[i] = std::string(trim_blanks(rest.substr(0, dot)));
        rest = trim_blanks(rest.substr(dot + 1));
    }
    parts[3] = std::string(rest);
    for (const std::string& part : parts)
        if (!read_octet(part))
            return std::nullopt;
    return parts;
}

std::optional<Ipv4Address> Ipv4Address::from_octets(std::span<const std::string, 4> texts)
{
    std::uint32_t bits = 0;
    for (const std::string& text : texts) {
        const auto octet = read_octet(text);
        if (!octet)
            return std::nullopt;
        bits = bits << 8 | *octet;
    }
    return Ipv4Address(bits);
}

std::optional<Ipv4Address> Ipv4Address::from_dotted(std::string_view text)
{
    const auto parts = split_dotted(text);
    if (!parts)
        return std::nullopt;
    return from_octets(*parts);
}

Ipv4Address Ipv4Address::mask_of_prefix(int prefix_length)
{
    if (prefix_length <= 0)
        return Ipv4Address(0);
    // Shifting a 32-bit value by 32 is undefined, so this end is handled apart. For 24 the shift
    // below leaves 0xFF, and its complement is 0xFFFFFF00.
    if (prefix_length >= 32)
        return Ipv4Address(0xFFFFFFFFu);
    return Ipv4Address(~(0xFFFFFFFFu >> prefix_length));
}

std::array<std::uint8_t, 4> Ipv4Address::octets() const
{
    return {octet(0), octet(1), octet(2), octet(3)};
}

std::string Ipv4Address::text() const
{
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i)
            out += '.';
        out += std::to_string(octet(i));
    }
    return out;
}

std::optional<int> Ipv4Address::prefix_length() const
{
    const int ones = std::countl_one(bits_);
    if (mask_of_prefix(ones).bits() != bits_)
        return std::nullopt;
    return ones;
}

Ipv4Address Ipv4Address::nearest_mask() const
{
    // Counting up, a later candidate must be strictly nearer to win, so a tie
    // goes to the shorter prefix.
    Ipv4Address best = mask_of_prefix(0);
    int best_distance = 33;
    for (int prefix = 0; prefix <= 32; ++prefix) {
        const Ipv4Address candidate = mask_of_prefix(prefix);
        const int distance = std::popcount(candidate.bits() ^ bits_);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::string Ipv4Subnet::network_text() const
{
    const auto prefix = prefix_length();
    return network().text() + "/" + (prefix ? std::to_string(*prefix) : mask.text());
}

std::string Ipv4Subnet::text() const
{
    const auto prefix = prefix_length();
    return address.text() + "/" + (prefix ? std::to_string(*prefix) : mask.text());
}

} // namespace trellan
