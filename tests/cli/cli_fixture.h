// A program folder in a temporary folder and the console program run on it
// in-process, with the real echo client, clock, launcher and adapters.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "comm/pargen_file.h"
#include "common/paths.h"
#include "context/configuration.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace trellan::test {

struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // Runs `trellan --dir <dir> args...`.
    CliOutcome cli(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--dir", dir.path().string()});
        std::ostringstream out;
        std::ostringstream err;
        CliOutcome outcome;
        outcome.status = run_cli(args, out, err, services);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    std::filesystem::path projects() const { return dir / "PROJECTS"; }
    Configuration configuration(const std::string& name) const
    {
        return configuration_in(utf8_from_path(dir / "PROJECTS"), name);
    }
    std::string pargen_of(const std::string& name) const
    {
        return read_file(projects() / path_from_utf8(name) / "ParGen.xml");
    }
    // A sheet written into the temporary folder.
    std::string sheet(std::string_view bytes, const std::string& file = "sheet.csv")
    {
        write_file(dir / file, bytes);
        return (dir / file).string();
    }

    TempDir dir;
    std::unique_ptr<EchoClient> echo = make_icmp_echo_client();
    std::unique_ptr<ProgramLauncher> launcher = make_process_launcher();
    std::unique_ptr<NetworkAdapters> adapters = make_system_network_adapters();
    CliServices services{*echo, system_clock(), *launcher, *adapters,
                         [] { return Result<std::string>(Error{"no program folder in tests"}); }};
};

// The values the settings dialog holds after these entries were typed into a
// new configuration's fields: the defaults where nothing was typed.
inline ParGenValues dialog_values(int mode, std::array<std::string, 4> ip,
                                  std::array<std::string, 4> mask,
                                  std::optional<std::array<std::string, 4>> gateway)
{
    ParGenValues v = pargen_defaults();
    v.mode_index = mode;
    for (std::size_t i = 0; i < 4; ++i) {
        v.octets[ip_offset + i] = ip[i];
        v.octets[mask_offset + i] = mask[i];
        if (gateway)
            v.octets[gateway_offset + i] = (*gateway)[i];
    }
    v.gateway_enabled = gateway.has_value();
    return v;
}

} // namespace trellan::test
