// A small HTTP server on 127.0.0.1 for tests: it records each raw request head
// and answers from a scripted reply, including replies that misbehave (never
// answer, stop half-way, trickle one byte at a time, garbage).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace trellan::test {

// The few socket calls that differ between POSIX and Winsock.
namespace sock {
#ifdef _WIN32
using fd_t = SOCKET;
constexpr fd_t invalid = INVALID_SOCKET;
constexpr int cloexec = 0;
constexpr int no_signal = 0;
constexpr int shut_write = SD_SEND;
inline int close(fd_t s)
{
    return ::closesocket(s);
}
inline int poll(pollfd* fds, unsigned n, int timeout_ms)
{
    return ::WSAPoll(fds, n, timeout_ms);
}
inline fd_t accept(fd_t s)
{
    return ::accept(s, nullptr, nullptr);
}
inline void start()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#else
using fd_t = int;
constexpr fd_t invalid = -1;
constexpr int cloexec = SOCK_CLOEXEC;
constexpr int no_signal = MSG_NOSIGNAL;
constexpr int shut_write = SHUT_WR;
inline int close(fd_t s)
{
    return ::close(s);
}
inline int poll(pollfd* fds, unsigned n, int timeout_ms)
{
    return ::poll(fds, n, timeout_ms);
}
inline fd_t accept(fd_t s)
{
    return ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
}
inline void start() {}
#endif

// A datagram socket on 127.0.0.1 and its address: a datagram sent to it
// wakes whoever polls it (a pipe would do on POSIX, but not on Windows).
inline fd_t bound_udp(sockaddr_in& addr)
{
    const fd_t s = ::socket(AF_INET, SOCK_DGRAM | cloexec, 0);
    if (s == invalid)
        return invalid;
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(s);
        return invalid;
    }
    return s;
}
} // namespace sock

struct ScriptedReply {
    std::string bytes; // sent once the request head is read
    bool never_answer = false; // hold the connection open, send nothing
    std::chrono::milliseconds byte_interval{0}; // above zero: one byte per interval

    // A well-formed HTTP/1.0 answer. Without Content-Length the body ends
    // when the server closes the connection.
    static ScriptedReply http(int status, std::string_view body,
                              std::string_view extra_headers = {}, bool content_length = true)
    {
        std::string head = "HTTP/1.0 " + std::to_string(status) + " Scripted\r\n";
        head += "Content-Type: text/plain\r\n";
        if (content_length)
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += extra_headers;
        head += "\r\n";
        return {head + std::string(body)};
    }
    static ScriptedReply redirect(int status, std::string_view location)
    {
        return http(status, "moved", "Location: " + std::string(location) + "\r\n");
    }
    static ScriptedReply raw(std::string bytes) { return {std::move(bytes)}; }
    static ScriptedReply silent()
    {
        ScriptedReply r;
        r.never_answer = true;
        return r;
    }
    static ScriptedReply trickle(std::string bytes, std::chrono::milliseconds interval)
    {
        ScriptedReply r{std::move(bytes)};
        r.byte_interval = interval;
        return r;
    }
};

class HttpTestServer {
public:
    explicit HttpTestServer(ScriptedReply reply = ScriptedReply::http(200, "OK"))
        : reply_(std::move(reply))
    {
        sock::start();
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | sock::cloexec, 0);
        if (listen_fd_ == sock::invalid)
            throw std::runtime_error("socket failed");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_fd_, 8) != 0 ||
            ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            sock::close(listen_fd_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(addr.sin_port);
        wake_fd_ = sock::bound_udp(wake_addr_);
        if (wake_fd_ == sock::invalid) {
            sock::close(listen_fd_);
            throw std::runtime_error("cannot make the wake-up socket");
        }
        thread_ = std::thread([this] { run(); });
    }

    ~HttpTestServer()
    {
        // The datagram stays unread, so every later poll sees the stop at once.
        [[maybe_unused]] const auto n = ::sendto(
            wake_fd_, "x", 1, 0, reinterpret_cast<const sockaddr*>(&wake_addr_), sizeof wake_addr_);
        thread_.join();
        sock::close(listen_fd_);
        sock::close(wake_fd_);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void set_reply(ScriptedReply reply)
    {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

    std::uint16_t port() const { return port_; }

    // "http://127.0.0.1:<port>" followed by `path_and_query` ("/a?b=c").
    std::string url(std::string_view path_and_query = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
    }

    // The raw head (request line and headers) of each connection, in order.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Waits for `fd` to become readable; false when the server stops first or
    // `timeout_ms` passes (-1: no limit).
    bool wait_readable(sock::fd_t fd, int timeout_ms) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int n = sock::poll(fds, 2, timeout_ms);
        return n > 0 && (fds[1].revents & POLLIN) == 0 && fds[0].revents != 0;
    }

    bool stopping() const
    {
        pollfd fd{wake_fd_, POLLIN, 0};
        return sock::poll(&fd, 1, 0) > 0;
    }

    void run()
    {
        while (wait_readable(listen_fd_, -1)) {
            const sock::fd_t conn = sock::accept(listen_fd_);
            if (conn == sock::invalid)
                continue;
            serve(conn);
            sock::close(conn);
        }
    }

    void serve(sock::fd_t conn)
    {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && wait_readable(conn, 5000)) {
            const auto n = ::recv(conn, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        ScriptedReply reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
            reply = reply_;
        }
        if (reply.never_answer) {
            // Until the client gives up (end of file) or the server stops.
            while (wait_readable(conn, -1) && ::recv(conn, buf, sizeof buf, 0) > 0) {
            }
            return;
        }
        if (reply.byte_interval.count() > 0) {
            for (char c : reply.bytes) {
                if (::send(conn, &c, 1, sock::no_signal) != 1 || stopping())
                    return;
                pollfd fd{wake_fd_, POLLIN, 0};
                if (sock::poll(&fd, 1, static_cast<int>(reply.byte_interval.count())) > 0)
                    return;
            }
        } else {
            std::size_t sent = 0;
            while (sent < reply.bytes.size()) {
                const auto n = ::send(conn, reply.bytes.data() + sent,
                                      static_cast<int>(reply.bytes.size() - sent), sock::no_signal);
                if (n <= 0)
                    return; // the client hung up, as it may for a body too large
                sent += static_cast<std::size_t>(n);
            }
        }
        ::shutdown(conn, sock::shut_write);
    }

    sock::fd_t listen_fd_ = sock::invalid;
    sock::fd_t wake_fd_ = sock::invalid;
    sockaddr_in wake_addr_{};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    ScriptedReply reply_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace trellan::test
