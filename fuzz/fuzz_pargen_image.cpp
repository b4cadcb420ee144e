// ParGen.xml through its reader and the image builder: the image is always
// 2048 bytes with a correct byte-sum checksum, every fixed field holds its
// constant whatever the file says, and the dialog's reading of the file
// survives being written and read again.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/pargen_file.h"
#include "fuzz_support.h"
#include "image/bin_image.h"

namespace {

// Bytes taken from ParGen.xml: IP, mask and gateway, and the mode code.
bool is_variable(std::size_t offset)
{
    return (offset >= 40 && offset < 52) || offset == 568;
}

const trellan::BinImage& default_image()
{
    static const trellan::BinImage image = [] {
        trellan::BinImageBuilder builder;
        if (!builder.Create_Bin((trellan::fuzz::scratch_dir() / "missing.xml").string()))
            std::abort();
        return builder.image();
    }();
    return image;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = (trellan::fuzz::scratch_dir() / "ParGen.xml").string();
    trellan::fuzz::put_file(path, bytes);

    const auto read = trellan::read_pargen_file(path);
    trellan::BinImageBuilder builder;
    // A first build from no file, so a failed build can be seen to keep it.
    (void)builder.Create_Bin((trellan::fuzz::scratch_dir() / "missing.xml").string());
    const trellan::Status built = builder.Create_Bin(path);
    FUZZ_CHECK(built.ok() == read.ok());
    FUZZ_CHECK(read.ok() || !read.message().empty());

    const trellan::BinImage& image = builder.image();
    static_assert(sizeof(image) == 2048);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < trellan::bin_checksum_offset; ++i)
        sum += image[i];
    FUZZ_CHECK(le32(image.data() + trellan::bin_checksum_offset) == sum);
    for (std::size_t i = 0; i < trellan::bin_checksum_offset; ++i)
        if (!is_variable(i))
            FUZZ_CHECK(image[i] == default_image()[i]);
    if (!built.ok()) {
        FUZZ_CHECK(image == default_image());
        return 0;
    }
    FUZZ_CHECK(read->has_value());
    // A file is there, so the mode is always one of the device's codes.
    const std::uint8_t mode = image[568];
    FUZZ_CHECK(mode == 1 || mode == 3 || mode == 7 || mode == 11 || mode == 15 || mode == 17);
    const auto& en_gat = (**read)[trellan::ParGenKey::Ethernet_EN_GAT];
    if (!en_gat || *en_gat == "0")
        FUZZ_CHECK(le32(image.data() + 48) == 0xFFFFFFFFu);

    // What the dialog would show is what it writes, and reads back.
    const trellan::ParGenValues values = trellan::pargen_values_from(**read);
    const std::string again = (trellan::fuzz::scratch_dir() / "ParGen2.xml").string();
    FUZZ_CHECK(trellan::write_pargen_file(again, values).ok());
    const auto reread = trellan::read_pargen_file(again);
    FUZZ_CHECK(reread.ok() && reread->has_value());
    trellan::ParGenValues expected = values;
    if (expected.mode_index != 0 && expected.mode_index != 1)
        expected.mode_index = -1; // written as "no selection"
    FUZZ_CHECK(trellan::pargen_values_from(**reread) == expected);
    return 0;
}
