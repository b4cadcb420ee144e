// The test's own network of namespaces (netns_lab.sh): a host namespace with
// a bridge, devices each in a namespace of its own with a fixed hardware
// address, one that drops echo, two that share an address. Searches run
// inside the host namespace only, never in the machine's own.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "robustness/child_check.h"

namespace trellan::test {

class NetnsLab {
public:
    NetnsLab() : name_("trl" + std::to_string(::getpid()))
    {
        if (::geteuid() != 0) {
            why_ = "needs root for network namespaces";
            return;
        }
        up_ = std::system(("'" + script() + "' up " + name_ + " >/dev/null 2>&1").c_str()) == 0;
        if (!up_)
            why_ = "cannot make network namespaces here (ip netns, veth, bridge)";
    }
    ~NetnsLab()
    {
        (void)std::system(("'" + script() + "' down " + name_ + " >/dev/null 2>&1").c_str());
    }
    NetnsLab(const NetnsLab&) = delete;
    NetnsLab& operator=(const NetnsLab&) = delete;

    bool up() const { return up_; }
    const std::string& why_not() const { return why_; }
    // The namespace the searches run in.
    std::string host() const { return name_ + "-host"; }

    // Moves the calling process (a forked child) into the host namespace;
    // throws CannotCheckHere when it cannot.
    void enter() const
    {
        const int fd = ::open(("/run/netns/" + host()).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0)
            throw CannotCheckHere{"cannot enter " + host() + ": " + std::strerror(errno)};
        ::close(fd);
    }

    static std::string script() { return TRELLAN_NETNS_LAB; }

private:
    std::string name_;
    bool up_ = false;
    std::string why_;
};

// What the lab holds, as the search reports it.
inline constexpr const char* lab_bridge = "br0";
inline constexpr const char* lab_own = "10.77.0.1";
inline constexpr const char* lab_drops_echo = "10.77.0.14";
inline constexpr const char* lab_conflict = "10.77.0.20";
inline std::string lab_mac(int device)
{
    return "02:77:00:00:00:1" + std::to_string(device);
}

} // namespace trellan::test

#define SKIP_WITHOUT_LAB(lab)                                                                      \
    do {                                                                                           \
        if (!(lab).up())                                                                           \
            GTEST_SKIP() << (lab).why_not();                                                       \
    } while (0)
