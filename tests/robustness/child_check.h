// Runs a check in a forked child, for what the test process itself must not
// do: drop root's rights, enter a mount or network namespace of its own, or
// be killed. The child reports through a pipe; the parent turns that into a
// pass, a failure with the child's message, or a skip.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace trellan::test {

// Thrown inside the child when the check cannot be made here (no right to
// mount, no namespaces); the test is skipped with its reason.
struct CannotCheckHere {
    std::string why;
};

struct ChildOutcome {
    enum class Kind { passed, failed, skipped, crashed } kind = Kind::crashed;
    std::string message;
};

// `check` returns an empty text when it passed, otherwise what went wrong.
inline ChildOutcome run_in_child(const std::function<std::string()>& check)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        int code = 1;
        std::string message;
        try {
            message = check();
            code = message.empty() ? 0 : 1;
        } catch (const CannotCheckHere& skip) {
            message = skip.why;
            code = 77;
        } catch (const std::exception& e) {
            message = e.what();
        }
        (void)!::write(fds[1], message.data(), message.size());
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        outcome.message.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        outcome.message += " (the check crashed)";
    else if (WEXITSTATUS(status) == 0)
        outcome.kind = ChildOutcome::Kind::passed;
    else if (WEXITSTATUS(status) == 77)
        outcome.kind = ChildOutcome::Kind::skipped;
    else
        outcome.kind = ChildOutcome::Kind::failed;
    return outcome;
}

} // namespace trellan::test

// Runs `check` in a child and reports its outcome in the calling test.
#define EXPECT_CHILD_CHECK_PASSES(check)                                                           \
    do {                                                                                           \
        const auto outcome_ = ::trellan::test::run_in_child(check);                                \
        if (outcome_.kind == ::trellan::test::ChildOutcome::Kind::skipped)                         \
            GTEST_SKIP() << outcome_.message;                                                      \
        EXPECT_EQ(outcome_.kind, ::trellan::test::ChildOutcome::Kind::passed) << outcome_.message; \
    } while (0)
