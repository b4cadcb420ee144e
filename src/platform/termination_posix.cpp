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
#include <utility>

#include "common/unique_fd.h"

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
    PosixTerminationWatch(UniqueFd request_read, UniqueFd request_write, UniqueFd stop_read,
                          UniqueFd stop_write, std::function<void()> on_request)
        : request_read_(std::move(request_read)), request_write_(std::move(request_write)),
          stop_read_(std::move(stop_read)), stop_write_(std::move(stop_write))
    {
        request_pipe_fd = request_write_.get();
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
        (void)!::write(stop_write_.get(), &byte, 1);
        thread_.join();
        // The handlers are gone, so nothing writes to the pipe any more
        // when the members close it.
        request_pipe_fd = -1;
    }

    PosixTerminationWatch(const PosixTerminationWatch&) = delete;
    PosixTerminationWatch& operator=(const PosixTerminationWatch&) = delete;

private:
    void run(const std::function<void()>& on_request)
    {
        for (;;) {
            std::array<pollfd, 2> fds{
                {{request_read_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}}};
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
            while (::read(request_read_.get(), buffer, sizeof buffer) > 0) {
            }
            on_request();
        }
    }

    UniqueFd request_read_;
    UniqueFd request_write_;
    UniqueFd stop_read_;
    UniqueFd stop_write_;
    std::array<struct sigaction, watched_signals.size()> previous_{};
    std::thread thread_;
};

} // namespace

std::unique_ptr<TerminationWatch> watch_termination_requests(std::function<void()> on_request)
{
    int request[2];
    if (::pipe2(request, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    UniqueFd request_read(request[0]);
    UniqueFd request_write(request[1]);
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0)
        return nullptr;
    UniqueFd stop_read(stop[0]);
    UniqueFd stop_write(stop[1]);
    try {
        return std::make_unique<PosixTerminationWatch>(
            std::move(request_read), std::move(request_write), std::move(stop_read),
            std::move(stop_write), std::move(on_request));
    } catch (const std::exception&) {
        // The watch was never made, so no handler was set; its pipes are
        // closed with the half-built watch or with the locals above.
        request_pipe_fd = -1;
        return nullptr;
    }
}

} // namespace trellan
