// ICMP echo ("ping") over IPv4, behind an interface so that the ping check can
// be run against scripted answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace trellan {

// How an echo request that could be made ended.
struct EchoReply {
    enum class Kind { reply, timeout } kind = Kind::timeout;
    // Payload bytes of the reply (the ICMP data after the echo header).
    std::size_t data_bytes = 0;
};

class EchoClient {
public:
    virtual ~EchoClient() = default;
    // Sends one echo request carrying `data` to `host`, a numeric dotted
    // IPv4 address ("192.168.0.5"), and waits up to `timeout_ms` for the
    // matching reply. Fails with the reason when the request cannot be made
    // (no socket, a refused send); names are refused that way at once: no
    // resolver is ever asked.
    virtual Result<EchoReply> echo(const std::string& host, std::string_view data,
                                   std::uint32_t timeout_ms) = 0;
};

// Which kind of socket the real client sends with. The datagram kind needs no
// privilege where net.ipv4.ping_group_range admits our group; the raw kind
// needs CAP_NET_RAW. `automatic` tries the datagram kind first.
enum class IcmpSocketKind { automatic, datagram, raw };

std::unique_ptr<EchoClient> make_icmp_echo_client(IcmpSocketKind kind = IcmpSocketKind::automatic);

} // namespace trellan
