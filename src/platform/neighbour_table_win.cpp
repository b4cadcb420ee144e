// The neighbour table through the IP helper's GetIpNetTable2.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>

#include "common/win_text.h"
#include "platform/neighbour_table.h"

namespace trellan {

// Asks Windows for its IPv4 neighbour rows and turns each into an entry with two verdicts,
// resolved and confirmed. The system allocates the table, so FreeMibTable releases it once the
// rows are copied out. Having no rows gives an empty list, not an error.
Result<std::vector<NeighbourEntry>> read_neighbour_table()
{
    MIB_IPNET_TABLE2* table = nullptr;
    const DWORD rc = ::GetIpNetTable2(AF_INET, &table);
    if (rc == ERROR_NOT_FOUND)
        return std::vector<NeighbourEntry>{};
    if (rc != NO_ERROR)
        return Error{win_error_text(rc)};
    std::vector<NeighbourEntry> entries;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        if (row.Address.si_family != AF_INET)
            continue;
        NeighbourEntry entry;
        entry.address = Ipv4Address(ntohl(row.Address.Ipv4.sin_addr.s_addr));
        entry.adapter_index = row.InterfaceIndex;
        if (row.PhysicalAddressLength > 0)
            entry.hardware_address = hardware_address_text(
                row.PhysicalAddress, std::min<std::size_t>(row.PhysicalAddressLength, 8));
        // A stale row still counts as resolved, since its hardware address is known, but only a
        // reachable one is confirmed below.
        entry.resolved = row.State != NlnsUnreachable && row.State != NlnsIncomplete &&
                         !entry.hardware_address.empty() &&
                         entry.hardware_address != "00:00:00:00:00:00";
        entry.confirmed = entry.resolved && row.State == NlnsReachable;
        entries.push_back(std::move(entry));
    }
    ::FreeMibTable(table);
    return entries;
}

std::uint32_t neighbour_table_limit()
{
    // Windows sets no such limit that a sweep of at most 4,096 addresses
    // could reach.
    return 0;
}

} // namespace trellan
