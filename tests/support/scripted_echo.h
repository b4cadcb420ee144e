// An echo client that answers from a script instead of the network: for the
// answers loopback cannot be made to give on demand (a silent device, empty
// replies, a refused request). It records every request it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/icmp_echo.h"
#include "support/fake_clock.h"

namespace trellan::test {

// What the device (or the client) does on one request.
struct EchoAnswer {
    Result<EchoReply> result = Error{"no answer scripted"};
    std::uint32_t delay_ms = 0; // reply time; a time-out always takes the full wait
};

class ScriptedEcho final : public EchoClient {
public:
    // Requests take no time.
    ScriptedEcho() = default;
    // Each request takes its answer's time on `clock`.
    explicit ScriptedEcho(FakeClock& clock) : clock_(&clock) {}
    ScriptedEcho(FakeClock& clock, std::function<EchoAnswer(int request)> answers)
        : script(std::move(answers)), clock_(&clock)
    {
    }

    Result<EchoReply> echo(const std::string& host, std::string_view data,
                           std::uint32_t timeout_ms) override
    {
        hosts.push_back(host);
        datas.emplace_back(data);
        timeouts.push_back(timeout_ms);
        const EchoAnswer a = script ? script(requests()) : EchoAnswer{reply};
        if (clock_) {
            const bool timed_out = a.result && a.result->kind == EchoReply::Kind::timeout;
            clock_->advance(timed_out ? timeout_ms : a.delay_ms);
        }
        if (during_request)
            during_request();
        return a.result;
    }

    // Requests made so far, the one being answered included.
    int requests() const { return static_cast<int>(hosts.size()); }

    // The answer to every request while no script is set.
    Result<EchoReply> reply = Error{"no answer scripted"};
    // The answer to each request by its number, 1 for the first.
    std::function<EchoAnswer(int request)> script;
    // Runs inside each request, after it is recorded: what the user does
    // while the caller waits for the answer.
    std::function<void()> during_request;

    // One entry per request, in order.
    std::vector<std::string> hosts;
    std::vector<std::string> datas;
    std::vector<std::uint32_t> timeouts;

private:
    FakeClock* clock_ = nullptr;
};

} // namespace trellan::test
