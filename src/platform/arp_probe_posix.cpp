// ARP over a packet socket bound to one adapter (AF_PACKET, ETH_P_ARP).
#include "platform/arp_probe.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "platform/neighbour_table.h"

namespace trellan {
namespace {

// Finds out who answers for an IPv4 address on one adapter by broadcasting ARP requests and
// reading the replies. open_arp_probe() looks up the adapter's index and hardware address, binds a
// packet socket to that adapter and hands all three to the probe, which builds its requests from
// them. request() only sends; replies queue in the socket until collect() drains them, so a caller
// sends, lets some time pass and then collects.
constexpr std::uint16_t arp_request = 1;
constexpr std::uint16_t arp_reply = 2;
// An Ethernet ARP packet for IPv4: the header, then two hardware and two
// protocol addresses.
constexpr std::size_t arp_bytes = 8 + 6 + 4 + 6 + 4;

// Call this straight after the failing call, since a later library call may change errno.
std::string errno_text(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

void put_ipv4(std::uint8_t* at, Ipv4Address address)
{
    for (std::size_t i = 0; i < 4; ++i)
        at[i] = address.octet(i);
}

class PacketArpProbe final : public ArpProbe {
public:
    PacketArpProbe(UniqueFd fd, int index, std::array<std::uint8_t, 6> own)
        : fd_(std::move(fd)), index_(index), own_(own)
    {
    }

    Status request(Ipv4Address target, Ipv4Address sender) override
    {
        // Zeroed so that bytes 18 to 23, the hardware address being asked for, go out as zeros.
        std::array<std::uint8_t, arp_bytes> packet{};
        packet[0] = 0;
        packet[1] = ARPHRD_ETHER;
        // The protocol type goes out high byte first: ETH_P_IP is 0x0800, so the bytes are 0x08
        // and 0x00.
        packet[2] = ETH_P_IP >> 8;
        packet[3] = ETH_P_IP & 0xff;
        packet[4] = 6;
        packet[5] = 4;
        packet[6] = 0;
        packet[7] = arp_request;
        std::memcpy(packet.data() + 8, own_.data(), 6);
        put_ipv4(packet.data() + 14, sender);
        put_ipv4(packet.data() + 24, target);

        // With SOCK_DGRAM the kernel writes the Ethernet header from this address, so the packet
        // holds only the ARP part. Six bytes of 0xff make it a broadcast.
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(ETH_P_ARP);
        to.sll_ifindex = index_;
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xff, 6);
        if (::sendto(fd_.get(), packet.data(), packet.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
            return Status::failure(errno_text("ARP request"));
        return {};
    }

    // Replies are not matched to earlier requests and duplicates stay in: a device that answers
    // twice is listed twice.
    std::vector<ArpAnswer> collect() override
    {
        std::vector<ArpAnswer> answers;
        std::array<std::uint8_t, 1500> buffer;
        for (;;) {
            sockaddr_ll from{};
            socklen_t from_len = sizeof from;
            const ssize_t got = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &from_len);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                // EAGAIN means the queue is empty. Other errors end the round too, and the answers
                // gathered so far are still returned.
                break;
            }
            if (from.sll_pkttype == PACKET_OUTGOING || static_cast<std::size_t>(got) < arp_bytes)
                continue;
            const std::uint8_t* p = buffer.data();
            // The address lengths 6 and 4 must hold, because the fixed offsets 8 and 14 read below
            // depend on them.
            const bool ethernet_ipv4 = p[0] == 0 && p[1] == ARPHRD_ETHER &&
                                       p[2] == (ETH_P_IP >> 8) && p[3] == (ETH_P_IP & 0xff) &&
                                       p[4] == 6 && p[5] == 4;
            if (!ethernet_ipv4 || p[6] != 0 || p[7] != arp_reply)
                continue;
            answers.push_back(
                {Ipv4Address(p[14], p[15], p[16], p[17]), hardware_address_text(p + 8, 6)});
        }
        return answers;
    }

private:
    UniqueFd fd_;
    int index_;
    std::array<std::uint8_t, 6> own_;
};

} // namespace

Result<std::unique_ptr<ArpProbe>> open_arp_probe(const std::string& adapter)
{
    // IFNAMSIZ counts the closing NUL, which the zeroed ifreq below supplies, so a name that fills
    // the whole field is turned away.
    if (adapter.empty() || adapter.size() >= IFNAMSIZ)
        return Error{"No such adapter: \"" + adapter + "\""};
    UniqueFd fd(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (!fd.valid())
        return Error{errno_text("packet socket")};
    ifreq request{};
    std::memcpy(request.ifr_name, adapter.data(), adapter.size());
    if (::ioctl(fd.get(), SIOCGIFINDEX, &request) != 0)
        return Error{errno_text(adapter)};
    // ifr_ifindex and ifr_hwaddr share a union, so the index must be copied out before the next
    // ioctl overwrites it.
    const int index = request.ifr_ifindex;
    if (::ioctl(fd.get(), SIOCGIFHWADDR, &request) != 0)
        return Error{errno_text(adapter)};
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return Error{adapter + " is not an Ethernet adapter"};
    std::array<std::uint8_t, 6> own;
    std::memcpy(own.data(), request.ifr_hwaddr.sa_data, 6);

    sockaddr_ll here{};
    here.sll_family = AF_PACKET;
    here.sll_protocol = htons(ETH_P_ARP);
    here.sll_ifindex = index;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0)
        return Error{errno_text("packet socket on " + adapter)};
    // Asks for 1 MiB so that a burst of replies can wait for collect(). The kernel may grant less,
    // and the probe opens all the same.
    const int buffer = 1 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return std::unique_ptr<ArpProbe>(std::make_unique<PacketArpProbe>(std::move(fd), index, own));
}

} // namespace trellan
