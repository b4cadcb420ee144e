// What every system shares of the neighbour table; see neighbour_table.h.
#include "platform/neighbour_table.h"

namespace trellan {

// Each lookup reads the whole table afresh and takes the first resolved match, so a failed read
// and an absent address look the same to the caller. The text form is built byte by byte for
// whatever size is given.
std::optional<std::string> hardware_address_of(Ipv4Address address)
{
    const Result<std::vector<NeighbourEntry>> table = read_neighbour_table();
    if (!table)
        return std::nullopt;
    for (const NeighbourEntry& entry : *table)
        if (entry.address == address && entry.resolved && !entry.hardware_address.empty())
            return entry.hardware_address;
    return std::nullopt;
}

std::vector<Ipv4Address> answering_addresses()
{
    std::vector<Ipv4Address> out;
    if (const Result<std::vector<NeighbourEntry>> table = read_neighbour_table())
        for (const NeighbourEntry& entry : *table)
            if (entry.resolved)
                out.push_back(entry.address);
    return out;
}

std::string hardware_address_text(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ':';
        // High half first, so 0x0a gives "0a" with its zero kept.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace trellan
