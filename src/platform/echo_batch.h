// Many ICMP echo requests in flight at once, for a sweep over a range of
// addresses: the caller paces the requests and collects the answers as they
// come. The reply rules are the ping check's: only an echo reply from the
// address asked that carries our data back counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ipv4.h"
#include "common/result.h"
#include "platform/icmp_echo.h"

namespace trellan {

// How one request went out.
enum class BatchSend {
    sent,
    // The system has no room for it now (the neighbour table or a buffer is
    // full): send it again a little later.
    busy,
    // The system refused this request (no route, a firewall); the address
    // cannot be asked.
    refused,
};

class EchoBatch {
public:
    virtual ~EchoBatch() = default;
    // Sends one echo request to `target` for the caller's request number
    // `index` (any number below 2^32; a retry reuses it). The data carries a
    // token of this batch, the index and the target, so an answer is matched
    // to its request by its data. `timeout_ms`: how long the system may keep
    // the request open (Windows); replies arriving later are still taken
    // where the system hands them over.
    virtual BatchSend send(std::uint32_t index, Ipv4Address target, std::uint32_t timeout_ms) = 0;
    // Waits up to `wait_ms` for the first answer, then takes every answer
    // that is there; the indexes of the requests answered (a request may
    // come twice when both of its attempts are answered).
    virtual Result<std::vector<std::uint32_t>> collect(std::uint32_t wait_ms) = 0;
};

// An ICMP socket (Linux: a datagram socket where allowed, else a raw one) or
// the IP helper's ICMP service (Windows).
Result<std::unique_ptr<EchoBatch>> open_echo_batch(IcmpSocketKind kind = IcmpSocketKind::automatic);

} // namespace trellan
