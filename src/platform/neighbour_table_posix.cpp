// The neighbour table through a netlink dump (RTM_GETNEIGH), the limit from
// /proc.
#include "platform/neighbour_table.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/unique_fd.h"

namespace trellan {
namespace {

// Asks the kernel for its IPv4 neighbours with one netlink dump request, then receives datagrams
// until the end-of-dump message. Each message in a datagram is turned into an entry by walking its
// attributes, and unusable ones are dropped. The first failed call or reported error ends the
// read, and the entries gathered so far are not returned. The table's limit is read separately
// from a text file.
std::string errno_text(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// What follows a message's header (NLMSG_DATA without its C cast).
const void* payload_of(const nlmsghdr* header)
{
    return reinterpret_cast<const char*>(header) + NLMSG_ALIGN(sizeof(nlmsghdr));
}

// One RTM_NEWNEIGH message of the dump as an entry; nothing for another
// family or a message without an address.
std::optional<NeighbourEntry> entry_of(const nlmsghdr* header)
{
    const auto* message = static_cast<const ndmsg*>(payload_of(header));
    // The length is tested first, so the family is only read when the message really holds an
    // ndmsg (16 + 12 = 28 bytes).
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)) || message->ndm_family != AF_INET)
        return std::nullopt;
    NeighbourEntry entry;
    entry.adapter_index = static_cast<std::uint32_t>(message->ndm_ifindex);
    constexpr std::uint16_t answered =
        NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
    entry.resolved = (message->ndm_state & answered) != 0;
    entry.confirmed = (message->ndm_state & NUD_REACHABLE) != 0;
    bool has_address = false;
    // The bytes left for attributes; RTA_NEXT lowers this as it steps, and RTA_OK ends the walk
    // when no whole attribute fits.
    int length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
    for (const rtattr* attribute = reinterpret_cast<const rtattr*>(
             reinterpret_cast<const char*>(message) + NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const auto* payload = static_cast<const std::uint8_t*>(RTA_DATA(attribute));
        const std::size_t size = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == NDA_DST && size == 4) {
            std::uint32_t bits;
            std::memcpy(&bits, payload, 4);
            entry.address = Ipv4Address(ntohl(bits));
            has_address = true;
        } else if (attribute->rta_type == NDA_LLADDR && size > 0) {
            entry.hardware_address = hardware_address_text(payload, size);
        }
    }
    if (!has_address)
        return std::nullopt;
    // The state alone is not enough: an entry in an answered state, such as NUD_NOARP, may have no
    // hardware address or only zeros, and then counts as neither resolved nor confirmed.
    if (entry.hardware_address.empty() || entry.hardware_address == "00:00:00:00:00:00")
        entry.resolved = entry.confirmed = false;
    return entry;
}

} // namespace

Result<std::vector<NeighbourEntry>> read_neighbour_table()
{
    UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid())
        return Error{errno_text("netlink socket")};
    struct {
        nlmsghdr header;
        ndmsg message;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ndm_family = AF_INET;
    // The port id stays 0, which addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return Error{errno_text("netlink request")};

    std::vector<NeighbourEntry> entries;
    std::vector<char> buffer(64 * 1024);
    // A dump can span several datagrams with many messages in each, so running out of messages
    // only leads to the next recv; the loop is left by a return.
    for (;;) {
        const ssize_t got = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error{errno_text("netlink answer")};
        }
        int length = static_cast<int>(got);
        for (const auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return entries;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(payload_of(header));
                // The kernel reports a negated errno, so -1 is turned back into 1 (EPERM) for
                // strerror.
                return Error{std::string("netlink: ") + std::strerror(-error->error)};
            }
            if (header->nlmsg_type != RTM_NEWNEIGH)
                continue;
            if (std::optional<NeighbourEntry> entry = entry_of(header))
                entries.push_back(std::move(*entry));
        }
    }
}

std::uint32_t neighbour_table_limit()
{
    std::ifstream file("/proc/sys/net/ipv4/neigh/default/gc_thresh3");
    long long limit = 0;
    // A missing file, unreadable text, zero, a negative number or anything from 2147483648 up
    // falls through to 1024, so the result here is never 0.
    if (file >> limit && limit > 0 && limit < (1ll << 31))
        return static_cast<std::uint32_t>(limit);
    return 1024;
}

} // namespace trellan
