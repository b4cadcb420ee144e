// IPv4 addresses and subnets as the program reads them from octet fields and
// files: one value type, so the settings check, the image, the ping and the
// network findings never read the same octets two ways.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trellan {

// An octet's text as the settings check reads it: Text_To_Int(text, -1), a
// number from 0 to 255 or nothing.
std::optional<std::uint8_t> read_octet(std::string_view text);

// A dotted address split into its four octet texts. Blanks (spaces) around
// the whole text and around each part are dropped; the parts stay texts as
// typed ("010" stays "010"). The first three dots split, so a fourth dot
// leaves the last part unreadable. Nothing unless every part reads with
// read_octet.
std::optional<std::array<std::string, 4>> split_dotted(std::string_view text);

class Ipv4Address {
public:
    constexpr Ipv4Address() = default;
    constexpr explicit Ipv4Address(std::uint32_t bits) : bits_(bits) {}
    constexpr Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
        : bits_(std::uint32_t{a} << 24 | std::uint32_t{b} << 16 | std::uint32_t{c} << 8 | d)
    {
    }

    // Four octet texts, each read with read_octet; nothing when one fails.
    static std::optional<Ipv4Address> from_octets(std::span<const std::string, 4> texts);
    // A dotted address as split_dotted reads it.
    static std::optional<Ipv4Address> from_dotted(std::string_view text);
    // The mask of a prefix length of 0..32.
    static Ipv4Address mask_of_prefix(int prefix_length);

    constexpr std::uint32_t bits() const { return bits_; }
    constexpr std::uint8_t octet(std::size_t i) const
    {
        return static_cast<std::uint8_t>(bits_ >> (8 * (3 - i)));
    }
    std::array<std::uint8_t, 4> octets() const;
    // Dotted decimal.
    std::string text() const;

    // As a mask: the number of leading ones when they are followed only by
    // zeros, nothing when the ones have a hole.
    std::optional<int> prefix_length() const;
    // The contiguous mask nearest to this one: fewest bits changed, and of
    // two equally near the one with fewer ones (the wider subnet).
    Ipv4Address nearest_mask() const;

    constexpr auto operator<=>(const Ipv4Address&) const = default;

private:
    std::uint32_t bits_ = 0;
};

// An address with its subnet mask, as a network adapter or a device holds it.
struct Ipv4Subnet {
    Ipv4Address address;
    Ipv4Address mask;

    // The mask's prefix length, nothing when the mask has a hole.
    std::optional<int> prefix_length() const { return mask.prefix_length(); }
    Ipv4Address network() const { return Ipv4Address(address.bits() & mask.bits()); }
    Ipv4Address broadcast() const { return Ipv4Address(address.bits() | ~mask.bits()); }
    // Whether `other` lies in the same subnet as address.
    bool contains(Ipv4Address other) const
    {
        return (other.bits() & mask.bits()) == network().bits();
    }
    // The subnet as "network/prefix" (the mask in dotted form when it has a
    // hole).
    std::string network_text() const;
    // The address as "address/prefix".
    std::string text() const;

    bool operator==(const Ipv4Subnet&) const = default;
};

} // namespace trellan
