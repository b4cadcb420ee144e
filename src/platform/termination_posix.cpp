// Requests to end on POSIX: SIGTERM, SIGINT and SIGHUP. The signal handler
// only writes a byte to a pipe (the one thing it can do safely); a thread
// waits on the pipe and makes the call.
#include "platform/termination.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace trellan {
namespace {

constexpr std::array<int, 3> watched_signals = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler; only one watch exists at a time.
volatile sig_atomic_t request_pipe_fd = -1;

extern "C" void on_termination_signal(int)
{
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe already holds an unanswered request; nothing is lost.
    (void)!::write(request_pipe_fd, &byte, 1);
    errno = saved_errno;
}

class PosixTerminationWatch final : public TerminationWatch {
public:
    PosixTerminationWatch(int request_read, int request_write, int stop_read, int stop_write,
                          std::function<void()> on_request)
        : request_read_(request_read), request_write_(request_write), stop_read_(stop_read),
          stop_write_(stop_write)
    {
        request_pipe_fd = request_write_;
        thread_ = std::thread([this, on_request = std::move(on_request)] { run(on_request); });
        struct sigaction action {};
        action.sa_handler = on_termination_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < watched_signals.size(); ++i)
            ::sigaction(watched_signals[i], &action, &previous_[i]);
    }

    ~PosixTerminationWatch() override
    {
        for (std::size_t i = 0; i < watched_signals.size(); ++i)
            ::sigaction(watched_signals[i], &previous_[i], nullptr);
        const char byte = 1;
        (void)!::write(stop_write_, &byte, 1);
        thread_.join();
        request_pipe_fd = -1;
        for (const int fd : {request_read_, request_write_, stop_read_, stop_write_})
            ::close(fd);
    }

    PosixTerminationWatch(const PosixTerminationWatch&) = delete;
    PosixTerminationWatch& operator=(const PosixTerminationWatch&) = delete;

private:
    void run(const std::function<void()>& on_request)
    {
        for (;;) {
            std::array<pollfd, 2> fds{{{request_read_, POLLIN, 0}, {stop_read_, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents == 0)
                continue;
            // Empty the pipe first: whatever arrived so far is one request.
            char buffer[64];
            while (::read(request_read_, buffer, sizeof buffer) > 0) {
            }
            on_request();
        }
    }

    int request_read_;
    int request_write_;
    int stop_read_;
    int stop_write_;
    std::array<struct sigaction, watched_signals.size()> previous_{};
    std::thread thread_;
};

} // namespace

std::unique_ptr<TerminationWatch> watch_termination_requests(std::function<void()> on_request)
{
    int request[2];
    int stop[2];
    if (::pipe2(request, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        ::close(request[0]);
        ::close(request[1]);
        return nullptr;
    }
    try {
        return std::make_unique<PosixTerminationWatch>(request[0], request[1], stop[0], stop[1],
                                                       std::move(on_request));
    } catch (const std::exception&) {
        request_pipe_fd = -1;
        for (const int fd : {request[0], request[1], stop[0], stop[1]})
            ::close(fd);
        return nullptr;
    }
}

} // namespace trellan
