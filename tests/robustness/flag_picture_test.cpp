// Flag pictures that are no bitmap or are cut short: choosing the flag and
// decoding it the way the options window does never crashes, and such a
// picture is not shown.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/atomic_file.h"
#include "options/options_logic.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

namespace fs = std::filesystem;

void put_u32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        s[at + static_cast<std::size_t>(b)] = static_cast<char>(v >> (8 * b));
}

// A bitmap with a 40-byte info header, 24 bits per pixel.
std::string bitmap(std::int32_t width, std::int32_t height, std::size_t pixel_bytes)
{
    std::string s(54 + pixel_bytes, '\x7f');
    s[0] = 'B';
    s[1] = 'M';
    put_u32(s, 2, static_cast<std::uint32_t>(s.size()));
    put_u32(s, 6, 0);
    put_u32(s, 10, 54);
    put_u32(s, 14, 40);
    put_u32(s, 18, static_cast<std::uint32_t>(width));
    put_u32(s, 22, static_cast<std::uint32_t>(height));
    s[26] = 1;
    s[27] = 0;
    s[28] = 24;
    s[29] = 0;
    put_u32(s, 30, 0);
    put_u32(s, 34, 0);
    return s;
}

// What the options window does with a language's flag: pick the file, read
// it, and decode it only when it is a whole bitmap. True when it is shown.
bool flag_shown(const fs::path& dir, const std::string& language)
{
    const auto path = flag_path(dir.string(), language);
    if (!path)
        return false;
    const auto bytes = read_file(*path, 1024 * 1024);
    if (!bytes || !bmp_complete(*bytes))
        return false;
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                          static_cast<int>(bytes->size()), "BMP");
    return !image.isNull();
}

TEST(FlagPicture, brokenOrForeignFiles_areNotShown_andDecodeWithoutHarm)
{
    const std::string whole = bitmap(48, 32, 48 * 3 * 32);
    struct Case {
        const char* name;
        std::string bytes;
        bool shown;
    } cases[] = {
        {"whole bitmap", whole, true},
        {"empty file", "", false},
        {"plain text", "this is no picture\n", false},
        {"PNG signature", "\x89PNG\r\n\x1a\n" + whole.substr(8), false},
        {"cut inside the headers", whole.substr(0, 30), false},
        {"cut inside the pixels", whole.substr(0, whole.size() / 2), false},
        {"claims 30000 x 30000 pixels", bitmap(30000, 30000, 64), false},
        {"negative width", bitmap(-48, 32, 48 * 3 * 32), false},
        {"pixels start beyond the end",
         [&] {
             std::string s = whole;
             put_u32(s, 10, 0x7fffffff);
             return s;
         }(),
         false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "Test.bmp", c.bytes);
        EXPECT_EQ(flag_shown(dir.path(), "Test"), c.shown) << c.name;
        // Even ungated, the decoder must cope with the bytes.
        (void)QImage::fromData(reinterpret_cast<const uchar*>(c.bytes.data()),
                               static_cast<int>(c.bytes.size()), "BMP");
    }
}

TEST(FlagPicture, brokenOwnFlag_isNotReplacedByTheDefault_folderIsNoFlag)
{
    test::TempDir dir;
    test::write_file(dir / "DefaultFlag.bmp", bitmap(8, 8, 8 * 3 * 8));
    test::write_file(dir / "Broken.bmp", "BM");
    fs::create_directory(dir / "Folder.bmp");
    // A broken flag of its own hides the picture; only a missing one falls
    // back to the default flag, and a folder is no flag.
    EXPECT_FALSE(flag_shown(dir.path(), "Broken"));
    EXPECT_TRUE(flag_shown(dir.path(), "Folder"));
    EXPECT_TRUE(flag_shown(dir.path(), "Missing"));
}

} // namespace
} // namespace trellan
