// ICMP echo ("ping") over IPv4, behind an interface so that the ping check can
// be run against scripted answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace trellan {

struct EchoReply {
    enum class Kind { reply, timeout, error } kind = Kind::error;
    // Payload bytes of the reply (the ICMP data after the echo header).
    std::size_t data_bytes = 0;
    // Why the request could not be made; set only for Kind::error.
    std::string error;
};

class EchoClient {
public:
    virtual ~EchoClient() = default;
    // Sends one echo request carrying `data` to `host`, a numeric dotted
    // IPv4 address ("192.168.0.5"), and waits up to `timeout_ms` for the
    // matching reply. Names are refused with an error at once: no resolver
    // is ever asked.
    virtual EchoReply echo(const std::string& host, std::string_view data,
                           std::uint32_t timeout_ms) = 0;
};

// Which kind of socket the real client sends with. The datagram kind needs no
// privilege where net.ipv4.ping_group_range admits our group; the raw kind
// needs CAP_NET_RAW. `automatic` tries the datagram kind first.
enum class IcmpSocketKind { automatic, datagram, raw };

std::unique_ptr<EchoClient> make_icmp_echo_client(IcmpSocketKind kind = IcmpSocketKind::automatic);

} // namespace trellan
