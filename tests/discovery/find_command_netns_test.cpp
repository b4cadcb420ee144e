// `trellan find` as a technician runs it: the real executable, started inside
// the lab's host namespace with `ip netns exec`, on a program folder of its
// own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "comm/pargen_file.h"
#include "common/ipv4.h"
#include "discovery/netns_lab.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

// The status stays -1 when the command could not be started or did not exit by itself, for example
// when a signal ended it. No exit status expected in these tests is negative, so such a run cannot
// pass for a good one.
struct FindRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test a lab and a program folder of its own with two configurations: Hall 1 on a plain
// device's address, Hall 2 on the one that two devices share.
class FindCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, so find() is never called without a
        // lab.
        if (!lab.up())
            GTEST_SKIP() << lab.why_not();
        // write() does not create folders, so these must exist before it is called.
        std::filesystem::create_directories(dir / "PROJECTS" / "Hall 1");
        std::filesystem::create_directories(dir / "PROJECTS" / "Hall 2");
        write("Hall 1", "10.77.0.12");
        write("Hall 2", "10.77.0.20");
    }

    void write(const char* name, const char* address)
    {
        ParGenValues values = pargen_defaults();
        const auto octets = split_dotted(address);
        for (std::size_t i = 0; i < 4; ++i)
            values.octets[ip_offset + i] = (*octets)[i];
        // A failed ASSERT leaves this helper alone, not the test that uses it; the failure is
        // still recorded.
        ASSERT_TRUE(
            write_pargen_file((dir / "PROJECTS" / name / "ParGen.xml").string(), values).ok());
    }

    // Runs the command through the shell and waits for its end. `args` goes in unquoted so that
    // the shell splits it into words: "--adapter br0" arrives as two arguments.
    FindRun find(const std::string& args)
    {
        // popen hands over standard output alone. Sending standard error to a file keeps the two
        // apart, so the tests can compare the list of devices exactly.
        const std::string err_file = (dir / "err.txt").string();
        const std::string command = "ip netns exec " + lab.host() +
                                    " '" TRELLAN_CLI_EXE "' --dir '" + dir.path().string() +
                                    "' find " + args + " 2>'" + err_file + "'";
        FindRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        // Read to the end before pclose; a command still writing into a closed pipe would be ended
        // by a signal.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.out.append(buffer, n);
        // Waits for the command to end, so err.txt is complete when it is read below. The value is
        // a wait status, which has to be unpacked to get the exit status.
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = test::read_file(err_file);
        return run;
    }

    test::NetnsLab lab;
    test::TempDir dir;
};

TEST_F(FindCommandTest, ListsEveryDeviceWithItsHardwareAddressTheConflictAndTheConfigurations)
{
    const FindRun run = find("--adapter br0");
    EXPECT_EQ(run.status, 0) << run.err;
    // The two holders of 10.77.0.20 answer in either order.
    std::string out = run.out;
    const std::string one = test::lab_mac(5) + " " + test::lab_mac(6);
    const std::string other = test::lab_mac(6) + " " + test::lab_mac(5);
    // Brings the pair into one order, so that a single expected text serves both. When the command
    // already printed that order, nothing is found and the text stays as it is.
    if (const auto at = out.find(other); at != std::string::npos)
        out.replace(at, other.size(), one);
    EXPECT_EQ(out, "10.77.0.1\t-\tthis computer\t\n"
                   "10.77.0.11\t02:77:00:00:00:11\techo\t\n"
                   "10.77.0.12\t02:77:00:00:00:12\techo\tHall 1\n"
                   "10.77.0.13\t02:77:00:00:00:13\techo\t\n"
                   "10.77.0.14\t02:77:00:00:00:14\tARP only\t\n"
                   "10.77.0.20\t" +
                       one + " conflict\techo\tHall 2\n");
    // Progress and the count on standard error.
    EXPECT_NE(run.err.find("254 of 254 addresses asked"), std::string::npos) << run.err;
    // Six lines but five answers: this computer is listed without being counted, and the shared
    // address counts once.
    EXPECT_NE(run.err.find("5 of 254 addresses answered."), std::string::npos) << run.err;
}

// --json: one result per device with the facts of its line.
TEST_F(FindCommandTest, JsonGivesEveryDevice)
{
    const FindRun run = find("--adapter br0 --json");
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    const nlohmann::json& devices = doc.at("results");
    // Stops the test here on a wrong count, since the fixed positions below rely on it. They
    // follow the order of addresses: 0 is .1, 2 is .12, 4 is .14 and 5 is .20.
    ASSERT_EQ(devices.size(), 6u) << run.out;
    EXPECT_EQ(devices[0].at("address"), "10.77.0.1");
    EXPECT_EQ(devices[0].at("this_computer"), true);
    EXPECT_EQ(devices[2].at("address"), "10.77.0.12");
    EXPECT_EQ(devices[2].at("macs"), nlohmann::json::array({"02:77:00:00:00:12"}));
    EXPECT_EQ(devices[2].at("configurations"), nlohmann::json::array({"Hall 1"}));
    EXPECT_EQ(devices[4].at("by"), "arp");
    EXPECT_EQ(devices[5].at("conflict"), true);
    EXPECT_TRUE(doc.at("errors").empty());
}

// Three statuses: 0 when devices were found, 1 when a well-formed command found none or had no
// network to search, 2 when the command line itself is wrong.
TEST_F(FindCommandTest, ExitStatusesForNoDeviceAndForWrongCommandLines)
{
    // Inside the lab's network, where nobody answers.
    const FindRun none = find("--range 10.77.0.100-10.77.0.103 --timeout-ms 200");
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(none.out, "");

    // No open configuration to take the adapter from, and none given.
    const FindRun no_adapter = find("");
    // Hall 1 and Hall 2 lie in the folder, but neither is open, so they do not supply an adapter.
    EXPECT_EQ(no_adapter.status, 1);
    EXPECT_NE(no_adapter.err.find("--adapter NAME or --range"), std::string::npos)
        << no_adapter.err;

    struct Case {
        const char* args;
        const char* says;
    };
    // The first case is over the limit by its size: a /19 leaves 13 bits for hosts, 8192 addresses
    // less 2, so 8190. The others cover trailing characters, an unknown adapter, a value out of
    // range, a missing value, a stray argument and an unknown option.
    const Case wrong[] = {
        {"--range 10.0.0.0/19", "holds 8190 addresses; at most 4096"},
        {"--range 10.77.0.0/24x", "is not a range"},
        {"--adapter eth7", "no adapter named eth7"},
        {"--timeout-ms 0", "not a valid value for --timeout-ms"},
        {"--timeout-ms", "needs a value"},
        {"10.77.0.11", "Wrong arguments for find"},
        {"--fast", "Unknown option"},
    };
    for (const Case& c : wrong) {
        const FindRun run = find(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        // Errors belong on standard error; a script that reads the list must get nothing from a
        // refused command.
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    }
}

} // namespace
} // namespace trellan
