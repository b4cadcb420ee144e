// The real ICMP echo client on Windows: IcmpSendEcho2 from the IP helper
// library, which needs no privilege. The system matches the reply to our own
// request (identifier and sequence); we also check that it came from the
// address asked and carries our data back.
#include "platform/icmp_echo.h"

// Winsock before windows.h, then the IP helper's headers (.clang-format
// keeps this order).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstring>
#include <vector>

#include "common/win_text.h"

namespace trellan {
namespace {

// The largest payload an IPv4 datagram can carry behind the ICMP header.
constexpr std::size_t max_data_bytes = 65535 - 20 - 8;

class IcmpHandle {
public:
    IcmpHandle() : handle_(::IcmpCreateFile()) {}
    ~IcmpHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::IcmpCloseHandle(handle_);
    }
    IcmpHandle(const IcmpHandle&) = delete;
    IcmpHandle& operator=(const IcmpHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class WinIcmpEchoClient final : public EchoClient {
public:
    Result<EchoReply> echo(const std::string& host, std::string_view data,
                           std::uint32_t timeout_ms) override
    {
        if (data.size() > max_data_bytes)
            return Error{"Echo data too long"};
        // Only a dotted IPv4 address: a name would go to the resolver.
        IN_ADDR target{};
        if (host.find('\0') != std::string::npos ||
            ::inet_pton(AF_INET, host.c_str(), &target) != 1)
            return Error{"Not an IPv4 address: \"" + host + "\""};
        IcmpHandle icmp;
        if (!icmp.valid())
            return Error{"Cannot open the ICMP service: " + win_error_text(::GetLastError())};

        std::vector<char> request(data.begin(), data.end());
        // Room for one reply with the largest data a device may pad its
        // answer to, and an ICMP error's quoted header.
        std::vector<unsigned char> reply_buffer(sizeof(ICMP_ECHO_REPLY) + max_data_bytes + 8 + 64);
        const DWORD count = ::IcmpSendEcho2(
            icmp.get(), nullptr, nullptr, nullptr, target.S_un.S_addr,
            request.empty() ? nullptr : request.data(), static_cast<WORD>(request.size()), nullptr,
            reply_buffer.data(), static_cast<DWORD>(reply_buffer.size()), timeout_ms);
        if (count == 0) {
            const DWORD error = ::GetLastError();
            if (error == IP_REQ_TIMED_OUT || error == WAIT_TIMEOUT)
                return EchoReply{EchoReply::Kind::timeout};
            return Error{"Echo request to " + host + " failed: " + win_error_text(error)};
        }

        const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply_buffer.data());
        const bool ours =
            reply->Status == IP_SUCCESS && reply->Address == target.S_un.S_addr &&
            reply->DataSize >= request.size() &&
            (request.empty() || std::memcmp(reply->Data, request.data(), request.size()) == 0);
        // A longer answer that starts with our data counts: some devices pad
        // their answers. Anything else is an ICMP error (unreachable, TTL
        // exceeded) or a stray answer: the device did not answer in time.
        if (!ours)
            return EchoReply{EchoReply::Kind::timeout};
        return EchoReply{EchoReply::Kind::reply, reply->DataSize};
    }
};

} // namespace

std::unique_ptr<EchoClient> make_icmp_echo_client(IcmpSocketKind kind)
{
    // The socket kinds are a Linux matter; Windows has one ICMP service.
    (void)kind;
    return std::make_unique<WinIcmpEchoClient>();
}

} // namespace trellan
