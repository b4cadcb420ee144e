// Echo requests in flight at once through the IP helper: IcmpSendEcho2 with a
// completion routine (an APC), run while collect() waits alertably. No
// event handles are used, so the 64-handle limit of a wait does not apply.
#include "platform/echo_batch.h"

// Winsock before windows.h, then the IP helper's headers (.clang-format
// keeps this order). winternl.h declares the completion routine's type;
// icmpapi.h takes it only when told that it is declared.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winternl.h>
#define PIO_APC_ROUTINE_DEFINED
#include <iphlpapi.h>
#include <icmpapi.h>

#include <array>
#include <cstring>
#include <list>
#include <random>

#include "common/win_text.h"

namespace trellan {
namespace {

constexpr std::size_t data_bytes = 16;

void put_u32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

class WinEchoBatch;

// One request in flight: what it sent and the room for its answer, kept
// until its completion routine has run.
struct Pending {
    WinEchoBatch* batch = nullptr;
    // Its own place in the batch's list, to leave it when done.
    std::list<Pending>::iterator self;
    std::uint32_t index = 0;
    IPAddr target = 0;
    std::array<unsigned char, data_bytes> data{};
    // One reply with our data, or an ICMP error with its quoted header, and
    // the IO_STATUS_BLOCK the system puts behind it.
    std::array<unsigned char,
               sizeof(ICMP_ECHO_REPLY) + data_bytes + 8 + 64 + sizeof(IO_STATUS_BLOCK)>
        reply{};
};

class WinEchoBatch final : public EchoBatch {
public:
    explicit WinEchoBatch(HANDLE icmp) : icmp_(icmp)
    {
        std::random_device random;
        token_[0] = random();
        token_[1] = random();
    }

    ~WinEchoBatch() override
    {
        // The system writes into each request's room until its routine has
        // run; every request ends by its own time-out.
        for (int waited = 0; !pending_.empty() && waited < 600; ++waited)
            ::SleepEx(50, TRUE);
        ::IcmpCloseHandle(icmp_);
    }
    WinEchoBatch(const WinEchoBatch&) = delete;
    WinEchoBatch& operator=(const WinEchoBatch&) = delete;

    BatchSend send(std::uint32_t index, Ipv4Address target, std::uint32_t timeout_ms) override
    {
        Pending& request = pending_.emplace_back();
        request.batch = this;
        request.index = index;
        request.target = htonl(target.bits());
        put_u32(request.data.data(), token_[0]);
        put_u32(request.data.data() + 4, token_[1]);
        put_u32(request.data.data() + 8, index);
        put_u32(request.data.data() + 12, target.bits());
        const auto me = std::prev(pending_.end());
        request.self = me;
        const DWORD rc = ::IcmpSendEcho2(
            icmp_, nullptr, &WinEchoBatch::completed, &request, request.target, request.data.data(),
            static_cast<WORD>(request.data.size()), nullptr, request.reply.data(),
            static_cast<DWORD>(request.reply.size()), timeout_ms);
        const DWORD error = rc == 0 ? ::GetLastError() : ERROR_IO_PENDING;
        if (error == ERROR_IO_PENDING)
            return BatchSend::sent;
        pending_.erase(me);
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_NO_SYSTEM_RESOURCES ||
            error == ERROR_OUTOFMEMORY)
            return BatchSend::busy;
        return BatchSend::refused;
    }

    Result<std::vector<std::uint32_t>> collect(std::uint32_t wait_ms) override
    {
        // The routines of the requests that ended run inside this wait.
        if (answered_.empty())
            ::SleepEx(wait_ms, TRUE);
        else
            ::SleepEx(0, TRUE);
        std::vector<std::uint32_t> answered;
        answered.swap(answered_);
        return answered;
    }

private:
    static VOID NTAPI completed(PVOID context, PIO_STATUS_BLOCK, ULONG)
    {
        auto* request = static_cast<Pending*>(context);
        request->batch->finish(*request);
    }

    void finish(Pending& request)
    {
        const DWORD count =
            ::IcmpParseReplies(request.reply.data(), static_cast<DWORD>(request.reply.size()));
        if (count > 0) {
            const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(request.reply.data());
            // A longer answer that starts with our data counts, as in the
            // ping check; an ICMP error or a stray answer does not.
            if (reply->Status == IP_SUCCESS && reply->Address == request.target &&
                reply->DataSize >= request.data.size() && reply->Data &&
                std::memcmp(reply->Data, request.data.data(), request.data.size()) == 0)
                answered_.push_back(request.index);
        }
        pending_.erase(request.self);
    }

    HANDLE icmp_;
    std::array<std::uint32_t, 2> token_{};
    // A list: a request's place in memory never moves while it is in flight.
    std::list<Pending> pending_;
    std::vector<std::uint32_t> answered_;
};

} // namespace

Result<std::unique_ptr<EchoBatch>> open_echo_batch(IcmpSocketKind kind)
{
    (void)kind;
    const HANDLE icmp = ::IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        return Error{"Cannot open the ICMP service: " + win_error_text(::GetLastError())};
    return std::unique_ptr<EchoBatch>(std::make_unique<WinEchoBatch>(icmp));
}

} // namespace trellan
