// Layout, defaults and encoding of the configuration image.
#include "image/bin_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text_to_int.h"
#include "context/configuration.h"

namespace trellan {
namespace {

// Where a row of the layout takes its bytes from.
enum class Source : std::uint8_t { fixed, octets, mode };

struct BinField {
    std::uint16_t offset;
    std::uint16_t width; // bytes; rows wider than 4 are runs of zero bytes
    std::uint32_t value; // little-endian over `width` bytes; fixed rows only
    Source source;
};

// The whole record up to the checksum, in offset order. Runs of zero fields
// are merged into one row; the device firmware defines the meaning of the
// values, we only reproduce them.
constexpr BinField layout[] = {
    {0, 4, 250000, Source::fixed}, // Bin_0000
    {4, 4, 250000, Source::fixed}, // Bin_0004
    {8, 4, 9600, Source::fixed}, // Bin_0008
    {12, 28, 0, Source::fixed}, // Bin_0012..Bin_0036
    {bin_octets_offset, 12, 0, Source::octets}, // Ethernet_IP, Ethernet_SM, Ethernet_GAT
    {52, 2, 10000, Source::fixed}, // Bin_0052
    {54, 2, 0, Source::fixed}, // Bin_0054
    {56, 2, 502, Source::fixed}, // Bin_0056
    {58, 1, 0, Source::fixed}, // Bin_0058
    {59, 1, 1, Source::fixed}, // Bin_0059
    {60, 4, 9600, Source::fixed}, // Bin_0060
    {64, 8, 0, Source::fixed}, // Bin_0064, Bin_0068
    {72, 1, 192, Source::fixed}, // Bin_0072[0]
    {73, 1, 168, Source::fixed}, // Bin_0072[1]
    {74, 1, 0, Source::fixed}, // Bin_0072[2]
    {75, 1, 10, Source::fixed}, // Bin_0072[3]
    {76, 2, 0, Source::fixed}, // Bin_0076
    {78, 2, 0, Source::fixed}, // Bin_0078, Bin_0079
    {80, 4, 0, Source::fixed}, // Bin_0080
    {84, 256, 0, Source::fixed}, // Bin_0084
    {340, 4, 0, Source::fixed}, // Bin_0340
    {344, 16, 0, Source::fixed}, // Bin_0344
    {360, 12, 0, Source::fixed}, // Bin_0360, Bin_0364, Bin_0368
    {372, 4, 0, Source::fixed}, // Bin_0372..Bin_0375
    {376, 128, 0, Source::fixed}, // Bin_0376..Bin_0500
    {504, 4, 19200, Source::fixed}, // Bin_0504
    {508, 12, 0, Source::fixed}, // Bin_0508..Bin_0516
    {520, 8, 0, Source::fixed}, // Bin_0520..Bin_0527
    {528, 1, 1, Source::fixed}, // Bin_0528
    {529, 5, 0, Source::fixed}, // Bin_0529..Bin_0533
    {534, 1, 8, Source::fixed}, // Bin_0534
    {535, 5, 0, Source::fixed}, // Bin_0535..Bin_0539
    {540, 8, 0, Source::fixed}, // Bin_0540, Bin_0544
    {548, 20, 0, Source::fixed}, // Bin_0548..Bin_0567
    {568, 1, 0, Source::mode}, // wMBus_Mode_Code
    {569, 1, 0, Source::fixed}, // Bin_0569
    {570, 1, 30, Source::fixed}, // Bin_0570
    {571, 13, 0, Source::fixed}, // Bin_0571..Bin_0583
    {584, 1, 3, Source::fixed}, // Bin_0584
    {585, 1, 5, Source::fixed}, // Bin_0585
    {586, 1, 5, Source::fixed}, // Bin_0586
    {587, 5, 0, Source::fixed}, // Bin_0587..Bin_0591
    {592, 1, 1, Source::fixed}, // Bin_0592
    {593, 3, 0, Source::fixed}, // Bin_0593
    {596, 4, 424960, Source::fixed}, // Bin_0596
    {600, 132, 0, Source::fixed}, // reserved
    {732, 32, 0, Source::fixed}, // Bin_0732
    {764, 256, 0, Source::fixed}, // Bin_0764
    {1020, 1024, 0, Source::fixed}, // Bin_1020
};

// The table must tile bytes 0..2043 exactly, and every value must fit its row.
constexpr bool layout_is_sound()
{
    std::size_t next = 0;
    for (const BinField& f : layout) {
        if (f.offset != next || f.width == 0)
            return false;
        if (f.width > 4 && f.value != 0)
            return false;
        if (f.width < 4 && f.value >= (1u << (8 * f.width)))
            return false;
        const std::size_t wanted = f.source == Source::fixed  ? f.width
                                   : f.source == Source::mode ? 1
                                                              : pargen_octet_count;
        if (f.width != wanted)
            return false;
        next += f.width;
    }
    return next == bin_checksum_offset;
}
static_assert(layout_is_sound(), "the image layout has a gap, an overlap or a value too wide");

// A default octet as a number, or -1 when its text is not a decimal number
// of 0..255.
constexpr std::int32_t default_octet_number(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return -1;
    std::int32_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= 255 ? n : -1;
}

// The dialog's default octets as numbers: what an octet that is missing or
// not a number falls back on, and the address and mask of the image built
// without a ParGen.xml. The gateway's fallback only matters when the gateway
// is enabled.
constexpr std::array<std::int32_t, pargen_octet_count> fallback_octets = [] {
    std::array<std::int32_t, pargen_octet_count> out{};
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        out[i] = default_octet_number(pargen_default_octets[i]);
    return out;
}();
static_assert(std::ranges::none_of(fallback_octets, [](std::int32_t n) { return n < 0; }),
              "every default octet must be a decimal number of 0..255");

using ImageOctets = std::array<std::uint8_t, pargen_octet_count>;

// A gateway that is off is written as 255.255.255.255.
void switch_gateway_off(ImageOctets& octets)
{
    std::fill_n(octets.begin() + gateway_offset, octets_per_address, std::uint8_t{255});
}

std::uint8_t low_byte(std::int32_t n)
{
    return static_cast<std::uint8_t>(n & 0xFF);
}

std::int32_t read_number(const std::optional<std::string>& text, std::int32_t fallback)
{
    return text ? Text_To_Int(*text, fallback) : fallback;
}

} // namespace

std::array<std::uint8_t, pargen_octet_count> image_octets(const BinImage& image)
{
    std::array<std::uint8_t, pargen_octet_count> out{};
    std::copy_n(image.begin() + bin_octets_offset, out.size(), out.begin());
    return out;
}

Ipv4Address image_address(const BinImage& image, std::size_t offset)
{
    const auto octets = image_octets(image);
    return Ipv4Address(octets[offset], octets[offset + 1], octets[offset + 2], octets[offset + 3]);
}

std::string checksum_text(std::uint32_t checksum)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(checksum));
    return text;
}

std::uint32_t image_checksum(const BinImage& image)
{
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < 4; ++b)
        sum |= std::uint32_t{image[bin_checksum_offset + b]} << (8 * b);
    return sum;
}

std::uint8_t bin_mode_code(std::int32_t mode_index)
{
    switch (mode_index) {
    case 0:
        return 3;
    case 1:
        return 7;
    case 2:
        return 15;
    case 3:
        return 17;
    case 4:
        return 11;
    default:
        return 1;
    }
}

Status BinImageBuilder::Create_Bin(const std::string& file_pargen)
{
    Set_Default_Bin();
    if (Status st = Read_ParGen_Bin(file_pargen); !st)
        return st;
    Encode_Bin();
    built_ = true;
    return {};
}

void BinImageBuilder::Set_Default_Bin()
{
    // Without a ParGen.xml the mode code stays 0 (not the code of "S") and the
    // gateway is off.
    std::transform(fallback_octets.begin(), fallback_octets.end(), vars_.octets.begin(), low_byte);
    switch_gateway_off(vars_.octets);
    vars_.mode_code = 0;
}

Status BinImageBuilder::Read_ParGen_Bin(const std::string& file_pargen)
{
    auto read = read_pargen_file(file_pargen);
    if (!read)
        return read.status();
    if (!read->has_value())
        return {};
    const ParGenTexts& texts = **read;

    // The mode is mapped on the whole number, so 256 is "other", not "S".
    vars_.mode_code = bin_mode_code(read_number(texts[ParGenKey::wMBus_Mode], 0));
    for (std::size_t i = 0; i < pargen_octet_count; ++i)
        vars_.octets[i] = low_byte(read_number(texts[pargen_octet_key(i)], fallback_octets[i]));
    // Only an explicit "0" or no readable value switches the gateway off; any
    // other text, an empty one included, keeps what was read.
    const auto& en_gat = texts[ParGenKey::Ethernet_EN_GAT];
    if (!en_gat || *en_gat == "0")
        switch_gateway_off(vars_.octets);
    return {};
}

void BinImageBuilder::Encode_Bin()
{
    BinImage out{};
    for (const BinField& f : layout) {
        std::uint8_t* at = out.data() + f.offset;
        switch (f.source) {
        case Source::fixed:
            for (std::size_t b = 0; b < f.width && b < 4; ++b)
                at[b] = static_cast<std::uint8_t>(f.value >> (8 * b));
            break;
        case Source::octets:
            std::copy(vars_.octets.begin(), vars_.octets.end(), at);
            break;
        case Source::mode:
            *at = vars_.mode_code;
            break;
        }
    }

    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bin_checksum_offset; ++i)
        sum += out[i];
    for (std::size_t b = 0; b < 4; ++b)
        out[bin_checksum_offset + b] = static_cast<std::uint8_t>(sum >> (8 * b));
    image_ = out;
}

Status BinImageBuilder::Save_Bin(const std::string& proj_dir) const
{
    const Configuration configuration = configuration_at(proj_dir);
    const std::filesystem::path bin = path_from_utf8(configuration.bin_folder());
    const std::filesystem::path path = path_from_utf8(configuration.image());
    if (!built_)
        return Status::failure("Cannot write \"" + utf8_from_path(path) +
                               "\": no configuration image has been built");
    // The image belongs inside the configuration. A configuration folder or
    // bin that is a link (to a folder elsewhere, or anywhere) would have us
    // replace a bank.bin outside it, so only real folders are written into;
    // the save opens both without following links, so a swap after this
    // check is refused too. A missing bin, or a file of that name, fails the
    // save below with the system's own reason.
    for (const std::filesystem::path& folder : {bin.parent_path(), bin})
        if (is_link(folder))
            return Status::failure("Cannot write \"" + utf8_from_path(path) + "\": \"" +
                                   utf8_from_path(folder) +
                                   "\" is a link, not a folder of the configuration");
    const std::string_view bytes(reinterpret_cast<const char*>(image_.data()), image_.size());
    // Saving the same configuration again is the common case. A bank.bin that
    // already holds these bytes is what the device must receive, and it was
    // made durable when it was written: replacing it would only cost two
    // fsyncs. The read is bounded by the image size, so a file of any other
    // size fails it and counts as different. A temporary file that a killed
    // save left beside it is cleared only by a save, so then it is saved.
    if (const auto current = read_file(path, bin_image_size);
        current && *current == bytes && !has_save_leftovers(path))
        return {};
    return save_file_atomic(path, bytes, {}, 2);
}

} // namespace trellan
