// The update dialog's summary, against a real ParGen.xml, a real image and
// the files the updater needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "context/app_context.h"
#include "image/bin_image.h"
#include "support/temp_dir.h"
#include "update/update_summary.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder laid out like an installation, with the context's paths
// pointing into it. Neither settings, image, updater nor firmware file exists at the start, so a
// test creates just the ones it wants found, and leaving one out is how a "missing" line is
// provoked.
class UpdateSummary : public testing::Test {
protected:
    void SetUp() override
    {
        ctx.Dir_App = dir.path().string();
        ctx.Dir_Master = (dir / "MASTER").string();
        // The name holds a comma and quotes and differs from the folder name, so the expected
        // lines show that it is passed on unchanged as one value and not derived from the path.
        ctx.Proj_Name = "Plant, \"A\"";
        ctx.Proj_Dir = (dir / "PROJECTS" / "Plant A").string();
        ctx.File_ParGen = (dir / "PROJECTS" / "Plant A" / "ParGen.xml").string();
        fs::create_directories(dir / "MASTER");
        fs::create_directories(dir / "PROJECTS" / "Plant A" / "bin");
    }

    // A failed ASSERT in a helper returns from the helper only: the test is marked as failed but
    // goes on running.
    void write_settings(const ParGenValues& v)
    {
        ASSERT_TRUE(write_pargen_file(ctx.File_ParGen, v).ok());
    }
    // bank.bin as Update Device writes it; its stored checksum in hex.
    std::string save_image()
    {
        BinImageBuilder builder;
        // The image is built from ParGen.xml on disk, so write_settings must have run before this.
        EXPECT_TRUE(builder.Create_Bin(ctx.File_ParGen).ok());
        EXPECT_TRUE(builder.Save_Bin(ctx.Proj_Dir).ok());
        const auto bytes = read_file(dir / "PROJECTS" / "Plant A" / "bin" / "bank.bin");
        // The inner cast keeps a byte from 0x80 up from being sign-extended where char is signed;
        // 0x80 would otherwise print as FFFFFF80.
        const auto b = [&](std::size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>((*bytes)[i]));
        };
        char hex[16];
        // The checksum sits in the last four of the 2048 bytes, lowest byte first, so it is read
        // from 2047 down: stored bytes 78 56 34 12 give 0x12345678.
        std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02X", b(2047), b(2046), b(2045), b(2044));
        return hex;
    }
    // One byte of content is enough, since these tests only need the file to be there.
    void touch(const fs::path& path) { ASSERT_TRUE(save_file_atomic(path, "x").ok()); }

    test::TempDir dir;
    AppContext ctx;
};

ParGenValues plant_values()
{
    ParGenValues v = pargen_defaults();
    v.mode_index = 1;
    v.octets = {"10", "0", "0", "7", "255", "255", "255", "0", "10", "0", "0", "1"};
    v.gateway_enabled = true;
    return v;
}

// The whole vector is compared, so an additional line fails the test too: no move is reported
// because the address given equals the one in the settings, and nothing is reported missing.
TEST_F(UpdateSummary, EverythingInPlace_namesTheValuesTheImageHolds)
{
    write_settings(plant_values());
    const std::string checksum = save_image();
    touch(dir / "TCP_48213_Update.exe");
    touch(dir / "MASTER" / "sim48213.sim");

    EXPECT_EQ(update_summary(ctx, "10.0.0.7", true),
              (std::vector<Sentence>{{Str::SummaryConfiguration, {"Plant, \"A\""}},
                                     {Str::SummaryDevice, {"10.0.0.7"}},
                                     {Str::SummaryGateway, {"T", "10.0.0.7/24", "10.0.0.1"}},
                                     {Str::SummaryImage, {"2048", checksum}}}));
}

// Runs through several states of one folder in turn; each step builds on the files the previous
// one left behind.
TEST_F(UpdateSummary, SaysWhatIsMissingAndThatTheDeviceMoves)
{
    ParGenValues v = plant_values();
    v.gateway_enabled = false;
    write_settings(v);
    const std::string checksum = save_image();
    const fs::path bank = dir / "PROJECTS" / "Plant A" / "bin" / "bank.bin";

    // These five lines stay the same through all the steps. The checksum stays as well, even after
    // bank.bin is overwritten or removed, so it cannot come from that file.
    const std::vector<Sentence> head = {{Str::SummaryConfiguration, {ctx.Proj_Name}},
                                        {Str::SummaryDevice, {"10.0.0.99"}},
                                        {Str::SummaryNoGateway, {"T", "10.0.0.7/24"}},
                                        {Str::SummaryMoves, {"10.0.0.7"}},
                                        {Str::SummaryImage, {"2048", checksum}}};
    std::vector<Sentence> expected = head;
    expected.push_back({Str::MissingUpdater, {(dir / "TCP_48213_Update.exe").string()}});
    expected.push_back({Str::MissingFirmware, {(dir / "MASTER" / "sim48213.sim").string()}});
    EXPECT_EQ(update_summary(ctx, "10.0.0.99", true), expected);

    // Firmware not written: its file is not needed.
    touch(dir / "TCP_48213_Update.exe");
    // The firmware file is still absent here; only the last argument makes its line go away.
    EXPECT_EQ(update_summary(ctx, "10.0.0.99", false), head);

    // bank.bin older than the settings, then gone.
    ASSERT_TRUE(save_file_atomic(bank, std::string(bin_image_size, '\0')).ok());
    // The zero-filled file has the full image size, so it counts as present but differs from what
    // the settings produce.
    expected = head;
    expected.push_back({Str::ImageOutdated, {bank.string()}});
    EXPECT_EQ(update_summary(ctx, "10.0.0.99", false), expected);
    fs::remove(bank);
    // Replaces the last line instead of adding one: an image is reported either as outdated or as
    // missing, not as both.
    expected.back() = {Str::MissingImage, {bank.string()}};
    EXPECT_EQ(update_summary(ctx, "10.0.0.99", false), expected);
}

TEST_F(UpdateSummary, HandEditedOctetsTheDialogRefuses_showWhatTheImageHoldsInstead)
{
    // 300 reaches the device as its low byte, 44; -1 as 255; text that is no
    // number as the default octet. A gateway that is off is not judged.
    ParGenValues v = plant_values();
    // 300 is 0x12C, and its low byte 0x2C is 44.
    v.octets[ip_offset] = "300";
    // The last mask octet becomes 255, which turns the /24 of the plant values into the /32
    // expected below.
    v.octets[mask_offset + 3] = "-1";
    v.octets[ip_offset + 1] = "abc";
    v.octets[gateway_offset] = "0x1FF";
    v.gateway_enabled = false;
    write_settings(v);
    save_image();
    touch(dir / "TCP_48213_Update.exe");

    const auto lines = update_summary(ctx, "10.0.0.7", false);
    // The first four lines are configuration, device, addresses and move, as in the test before.
    // The differences follow in octet order, address before mask, not in the order they were set
    // above.
    const std::vector<Sentence> differing(lines.begin() + 4, lines.begin() + 7);
    EXPECT_EQ(lines[2], (Sentence{Str::SummaryNoGateway, {"T", "44.168.0.7/32"}}));
    EXPECT_EQ(lines[3], (Sentence{Str::SummaryMoves, {"44.168.0.7"}}));
    EXPECT_EQ(differing,
              (std::vector<Sentence>{{Str::ImageValueDiffers, {"Ethernet_IP1", "300", "44"}},
                                     {Str::ImageValueDiffers, {"Ethernet_IP2", "abc", "168"}},
                                     {Str::ImageValueDiffers, {"Ethernet_SM4", "-1", "255"}}}));
}

TEST_F(UpdateSummary, UnreadableSettings_giveTheReasonInPlaceOfTheValues)
{
    // Both elements are left open, so the XML cannot be parsed.
    ASSERT_TRUE(save_file_atomic(ctx.File_ParGen, "<Par_Gen><wMBus_Mode>").ok());
    const auto lines = update_summary(ctx, "10.0.0.7", false);
    // Neither image nor updater exists here, yet no line says so: after the reason the summary
    // ends. The size is asserted because the next lines index into the vector.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].id, Str::SettingsUnreadable);
    EXPECT_EQ(lines[2].values.at(0), ctx.File_ParGen);
}

} // namespace
} // namespace trellan
