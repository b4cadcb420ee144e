// The device's configuration image, bin/bank.bin: a fixed 2048-byte record of
// device values, four of them taken from the configuration's ParGen.xml,
// followed by a 32-bit byte-sum checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/pargen_file.h"
#include "common/ipv4.h"
#include "common/result.h"

namespace trellan {

inline constexpr std::size_t bin_image_size = 2048;
// The checksum covers every byte before it and is stored little-endian here.
inline constexpr std::size_t bin_checksum_offset = 2044;

using BinImage = std::array<std::uint8_t, bin_image_size>;

// Where the twelve Ethernet octets stand in the image, in field order.
inline constexpr std::size_t bin_octets_offset = 40;

// The twelve octets as the image holds them, indexed by octet field.
std::array<std::uint8_t, pargen_octet_count> image_octets(const BinImage& image);
// The checksum as the image stores it.
std::uint32_t image_checksum(const BinImage& image);
// The checksum as it is shown: 0x and eight hexadecimal digits.
std::string checksum_text(std::uint32_t checksum);

// The address whose four octets start at octet field `offset` (ip_offset,
// mask_offset, gateway_offset) as the image holds them.
Ipv4Address image_address(const BinImage& image, std::size_t offset);

// The device's mode code for the mode index stored in ParGen.xml
// (0 "S" -> 3, 1 "T" -> 7, 2 -> 15, 3 -> 17, 4 -> 11, anything else -> 1).
std::uint8_t bin_mode_code(std::int32_t mode_index);

// Builds the image from a ParGen.xml and writes it to a configuration's bin
// folder. Each build starts from the defaults, so nothing of an earlier
// configuration survives into the next image.
class BinImageBuilder {
public:
    // Builds the image from the file at `file_pargen`; a missing file gives the
    // default image. A file that is not well-formed returns the parser's
    // error and leaves image() as the last successful build left it.
    Status Create_Bin(const std::string& file_pargen);

    // Replaces `proj_dir`/bin/bank.bin with the image atomically. The bin
    // folder must exist already; it and `proj_dir` must be real folders, not
    // links. On failure the old file stays as it was and the reason is
    // returned; nothing is written before the first build. A bank.bin that
    // already holds exactly the image is left untouched.
    Status Save_Bin(const std::string& proj_dir) const;

    const BinImage& image() const { return image_; }

private:
    // The fields that come from ParGen.xml; all others are fixed. The octets
    // are indexed by octet field, as ParGenValues::octets is.
    struct Variables {
        std::array<std::uint8_t, pargen_octet_count> octets{};
        std::uint8_t mode_code = 0;
    };

    void Set_Default_Bin();
    Status Read_ParGen_Bin(const std::string& file_pargen);
    void Encode_Bin();

    Variables vars_;
    BinImage image_{};
    bool built_ = false;
};

} // namespace trellan
