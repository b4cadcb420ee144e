// The configuration's communication settings file, ParGen.xml: its 14 values,
// how they are read (shared by the settings dialog and the image builder), the
// dialog's defaults, and the document the dialog writes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/product.h"
#include "common/result.h"

namespace trellan {

// The values in the order they stand in the file. The twelve octets are
// contiguous, IP1..IP4, SM1..SM4, GAT1..GAT4, which is also the order of the
// octet fields in the dialog.
// clang-format off
enum class ParGenKey : std::size_t {
    wMBus_Mode,
    Ethernet_IP1, Ethernet_IP2, Ethernet_IP3, Ethernet_IP4,
    Ethernet_SM1, Ethernet_SM2, Ethernet_SM3, Ethernet_SM4,
    Ethernet_GAT1, Ethernet_GAT2, Ethernet_GAT3, Ethernet_GAT4,
    Ethernet_EN_GAT,
};

inline constexpr std::size_t pargen_key_count = 14;
inline constexpr std::size_t pargen_octet_count = 12;

inline constexpr std::array<std::string_view, pargen_key_count> pargen_names = {
    "wMBus_Mode",
    "Ethernet_IP1",  "Ethernet_IP2",  "Ethernet_IP3",  "Ethernet_IP4",
    "Ethernet_SM1",  "Ethernet_SM2",  "Ethernet_SM3",  "Ethernet_SM4",
    "Ethernet_GAT1", "Ethernet_GAT2", "Ethernet_GAT3", "Ethernet_GAT4",
    "Ethernet_EN_GAT",
};
// clang-format on

// The name of the settings element as the dialog writes it. Readers do not
// check it: they take whatever element comes first.
inline constexpr std::string_view pargen_root_name = "Par_Gen";
// Written after the settings element; never read back.
inline constexpr std::string_view pargen_comment = "SW_VERSION = " TRELLAN_VERSION;

// The twelve Ethernet octets are one array wherever they are held (the values
// here, the dialog's fields, the image): address, mask and gateway, four
// octets each, in the order of the file. A field is an index into it.
inline constexpr std::size_t octets_per_address = 4;
inline constexpr std::size_t ip_offset = 0;
inline constexpr std::size_t mask_offset = ip_offset + octets_per_address;
inline constexpr std::size_t gateway_offset = mask_offset + octets_per_address;
static_assert(gateway_offset + octets_per_address == pargen_octet_count);

// The dialog's defaults, 192.168.0.5, 255.255.255.0 and gateway 192.168.0.1,
// in field order. The image builder falls back on the same numbers for an
// octet it cannot read.
// clang-format off
inline constexpr std::array<std::string_view, pargen_octet_count> pargen_default_octets = {
    "192", "168", "0",   "5",
    "255", "255", "255", "0",
    "192", "168", "0",   "1",
};
// clang-format on

// Octet field 0..11 to its key.
constexpr ParGenKey pargen_octet_key(std::size_t field)
{
    return static_cast<ParGenKey>(static_cast<std::size_t>(ParGenKey::Ethernet_IP1) + field);
}
static_assert(pargen_octet_key(mask_offset) == ParGenKey::Ethernet_SM1 &&
              pargen_octet_key(gateway_offset) == ParGenKey::Ethernet_GAT1 &&
              pargen_octet_key(pargen_octet_count - 1) == ParGenKey::Ethernet_GAT4);

// The raw texts of a ParGen.xml, each exactly as it stands in the file
// (untrimmed). A value is absent when its element is missing or its content
// is not plain text.
struct ParGenTexts {
    std::array<std::optional<std::string>, pargen_key_count> texts;

    std::optional<std::string>& operator[](ParGenKey key)
    {
        return texts[static_cast<std::size_t>(key)];
    }
    const std::optional<std::string>& operator[](ParGenKey key) const
    {
        return texts[static_cast<std::size_t>(key)];
    }
};

// Reads ParGen.xml. No value (std::nullopt) when there is no file at `path`;
// an Error with the parser's message when the file is not well-formed, or the
// reason when it cannot be read or is larger than max_xml_file_size. Only a
// regular file counts: a folder, FIFO or device of that name is no file. Every
// text is read whole, however long: the file's size limit is what keeps a
// hostile file small. A document that does
// not start with an element (a declaration, comment or processing instruction
// first) gives a ParGenTexts with every value absent.
Result<std::optional<ParGenTexts>> read_pargen_file(const std::string& path);

// The texts of the twelve octet fields, indexed by field.
using ParGenOctets = std::array<std::string, pargen_octet_count>;

// The values as the settings dialog holds them. mode_index is the index in
// the mode list (0 = "S", 1 = "T"); any other number means no mode is selected.
// The octets are the texts of the edit fields, never converted.
struct ParGenValues {
    int mode_index = 0;
    ParGenOctets octets;
    bool gateway_enabled = false;

    bool operator==(const ParGenValues&) const = default;
};

// The mode as a technician names it: "S" for index 0, "T" for 1, the
// number itself for anything else.
std::string mode_text(int mode_index);

// Mode S, pargen_default_octets, gateway not ticked.
ParGenValues pargen_defaults();

// The dialog's reading of the texts: a missing value takes its default, the
// mode is Text_To_Int(text, 0) taken as the index, the octets are taken as
// they stand, and the gateway is ticked only by exactly "1".
ParGenValues pargen_values_from(const ParGenTexts& texts);

// The whole ParGen.xml document as the dialog writes it: Par_Gen with its 14
// children in file order, then the version comment; UTF-8, no declaration,
// no indentation. A mode index other than 0 or 1 is written as "-1", which is
// what the dialog shows for it: no selection.
std::string pargen_document(const ParGenValues& values);

// Replaces the file at `path` with pargen_document(values). The folder it
// lies in must be a real folder, not a link. On failure the previous file is
// left as it was and the reason is returned.
Status write_pargen_file(const std::string& path, const ParGenValues& values);

// What a ParGen.xml that could not be read is kept as before it is replaced:
// the file's name with this added (and "-2", "-3"... when that is taken).
inline constexpr std::string_view unreadable_suffix = ".unreadable";

// The name keep_unreadable_pargen would keep the file at `path` under now.
std::string unreadable_pargen_name(const std::string& path);

// Keeps the file at `path` beside it, under a name no file has yet, so that
// replacing it loses nothing. Returns that name, empty when there is no file
// to keep; or the reason it cannot be kept.
Result<std::string> keep_unreadable_pargen(const std::string& path);

} // namespace trellan
