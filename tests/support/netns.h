// Devices on a network of the test's own: the test process moves into a
// network namespace of its own (only loopback in it), and each device is a
// further namespace joined to it by a veth pair, holding an address that
// answers ICMP echo. Nothing reaches the machine's own network. Needs root
// (or CAP_SYS_ADMIN and CAP_NET_ADMIN) and iproute2; a test skips without.
#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace trellan::test {

class NamespaceNetwork {
public:
    NamespaceNetwork() = default;
    NamespaceNetwork(const NamespaceNetwork&) = delete;
    NamespaceNetwork& operator=(const NamespaceNetwork&) = delete;
    ~NamespaceNetwork()
    {
        for (const std::string& ns : namespaces_)
            run({"ip", "netns", "del", ns});
    }

    // Moves this process into a fresh network namespace with loopback up and
    // ICMP echo sockets open to every user. False with the reason when the
    // system does not allow it.
    bool enter(std::string& why)
    {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = "cannot make a network namespace (needs root)";
            return false;
        }
        if (!run({"ip", "link", "set", "lo", "up"})) {
            why = "iproute2 (ip) is missing or refused";
            return false;
        }
        std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 2147483647\n";
        return true;
    }

    // A device at `device_cidr` (e.g. "10.77.1.21/24") in a namespace of
    // its own, reached from this process's namespace at `local_cidr` (e.g.
    // "10.77.1.1/24"). Each device gets its own link; `link` names this
    // side's end.
    bool add_device(const std::string& device_cidr, const std::string& local_cidr, std::string& why)
    {
        const std::string ns =
            "trellan-dev-" + std::to_string(::getpid()) + "-" + std::to_string(namespaces_.size());
        const std::string here = "tv" + std::to_string(namespaces_.size()) + "h";
        const std::string there = "tv" + std::to_string(namespaces_.size()) + "d";
        if (!run({"ip", "netns", "add", ns})) {
            why = "cannot add a named network namespace";
            return false;
        }
        namespaces_.push_back(ns);
        const bool ok = run({"ip", "link", "add", here, "type", "veth", "peer", "name", there}) &&
                        run({"ip", "link", "set", there, "netns", ns}) &&
                        run({"ip", "addr", "add", local_cidr, "dev", here}) &&
                        run({"ip", "link", "set", here, "up"}) &&
                        run({"ip", "-n", ns, "link", "set", "lo", "up"}) &&
                        run({"ip", "-n", ns, "addr", "add", device_cidr, "dev", there}) &&
                        run({"ip", "-n", ns, "link", "set", there, "up"});
        if (!ok)
            why = "cannot join the device's namespace by a veth pair";
        return ok;
    }

    // Runs a program (no shell) in this process's namespace; true when it
    // ended with 0.
    static bool run(const std::vector<std::string>& argv)
    {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::vector<std::string> namespaces_;
};

} // namespace trellan::test
