// Files the program reads that are not regular files: a FIFO (which blocks
// an ordinary open until a writer comes), a link to one, a device and a
// folder. Each must count as a missing file of its kind, and quickly; every
// check runs in a child that an alarm ends if it hangs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "child_check.h"
#include "comm/pargen_file.h"
#include "common/atomic_file.h"
#include "context/settings_file.h"
#include "i18n/language.h"
#include "image/bin_image.h"
#include "options/options_logic.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Seconds a check may take before the child is ended as hung.
constexpr unsigned hang_limit_s = 5;

struct SpecialKind {
    const char* name;
    void (*make)(const TempDir& tmp, const fs::path& path);
};

const SpecialKind special_kinds[] = {
    {"fifo",
     [](const TempDir&, const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    {"linkToFifo",
     [](const TempDir& tmp, const fs::path& path) {
         ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0644), 0);
         fs::create_symlink(tmp / "fifo", path);
     }},
    // An endless device: read to its end, it would never stop.
    {"linkToDevice",
     [](const TempDir&, const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    {"folder", [](const TempDir&, const fs::path& path) { fs::create_directory(path); }},
};

// One file the program reads: where it lies in `tmp`, and a check that it
// was taken as missing ("" when so, otherwise what happened).
struct Reader {
    const char* name;
    fs::path (*where)(const TempDir& tmp);
    std::string (*check)(const TempDir& tmp);
};

const Reader readers[] = {
    {"settingsFile", [](const TempDir& tmp) { return tmp / std::string(settings_file_name); },
     [](const TempDir& tmp) -> std::string {
         AppContext ctx;
         ctx.Dir_App = tmp.path().string();
         ctx.Proj_Name = ctx.Last_IP = ctx.Lang_Name = "stale";
         ctx.En_Internet = true;
         Load_Setting(ctx);
         if (ctx.Proj_Name != "" || ctx.Last_IP != default_last_ip ||
             ctx.Lang_Name != default_lang_name || ctx.En_Internet)
             return "the settings are not the defaults";
         return "";
     }},
    {"languageFile", [](const TempDir& tmp) { return tmp / "Klingon.lng"; },
     [](const TempDir& tmp) -> std::string {
         AppContext ctx;
         Set_Default_Lang(ctx);
         if (Load_Lang_File(ctx, tmp / "Klingon.lng").status.ok())
             return "the language file was read";
         ctx.Dir_Language = tmp.path().string();
         ctx.Lang_Name = "Klingon";
         Load_Language(ctx);
         if (ctx.Lang_Name != "English" || ctx.Lang_Strings != default_strings())
             return "the language was not the English fallback";
         return "";
     }},
    // As the options dialog loads it: the path, then the bytes for Qt.
    {"flagPicture", [](const TempDir& tmp) { return tmp / "Klingon.bmp"; },
     [](const TempDir& tmp) -> std::string {
         if (read_file(tmp / "Klingon.bmp").ok())
             return "the flag was read";
         test::write_file(tmp / "DefaultFlag.bmp", "default flag");
         const auto path = flag_path(tmp.path().string(), "Klingon");
         if (!path || fs::path(*path).filename() != "DefaultFlag.bmp")
             return "the default flag was not taken";
         return "";
     }},
    {"parGen", [](const TempDir& tmp) { return tmp / "ParGen.xml"; },
     [](const TempDir& tmp) -> std::string {
         const std::string path = (tmp / "ParGen.xml").string();
         const auto read = read_pargen_file(path);
         if (!read.ok() || read->has_value())
             return "ParGen.xml did not count as missing";
         BinImageBuilder special, none;
         if (!special.Create_Bin(path).ok() || !none.Create_Bin((tmp / "none.xml").string()).ok() ||
             special.image() != none.image())
             return "the image is not the default one";
         return "";
     }},
    // Update Device compares the image on disk before it writes.
    {"imageCompared", [](const TempDir& tmp) { return tmp / "bin" / "bank.bin"; },
     [](const TempDir& tmp) -> std::string {
         const fs::path bank = tmp / "bin" / "bank.bin";
         const bool was_folder = fs::is_directory(fs::symlink_status(bank));
         BinImageBuilder builder;
         if (!builder.Create_Bin((tmp / "none.xml").string()).ok())
             return "no image";
         const Status saved = builder.Save_Bin(tmp.path().string());
         // Nothing can be renamed over a folder; the reason is given.
         if (was_folder)
             return !saved.ok() && fs::is_directory(bank) ? ""
                                                          : "a folder bank.bin was not refused";
         if (!saved.ok())
             return "not saved: " + saved.message();
         const auto& image = builder.image();
         if (!fs::is_regular_file(fs::symlink_status(bank)) ||
             test::read_file(bank) != std::string(image.begin(), image.end()))
             return "bank.bin is not the new image";
         return "";
     }},
};

// Test names in ctest show the case names, not the bytes of the cases.
void PrintTo(const SpecialKind& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const Reader& c, std::ostream* os)
{
    *os << c.name;
}

class SpecialFile : public ::testing::TestWithParam<std::tuple<SpecialKind, Reader>> {};

TEST_P(SpecialFile, countsAsMissing_withoutHanging)
{
    const auto& [kind, reader] = GetParam();
    TempDir tmp;
    fs::create_directory(tmp / "bin");
    kind.make(tmp, reader.where(tmp));
    EXPECT_CHILD_CHECK_PASSES([&]() -> std::string {
        ::alarm(hang_limit_s);
        return reader.check(tmp);
    });
}

INSTANTIATE_TEST_SUITE_P(KindsAndReaders, SpecialFile,
                         ::testing::Combine(::testing::ValuesIn(special_kinds),
                                            ::testing::ValuesIn(readers)),
                         [](const auto& param_info) {
                             return std::string(std::get<1>(param_info.param).name) + "_" +
                                    std::get<0>(param_info.param).name;
                         });

} // namespace
} // namespace trellan
