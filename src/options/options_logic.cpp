// Language list, paging and enabling rules of the software options.
#include "options/options_logic.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "i18n/language.h"
#include "i18n/str.h"
#include "platform/language_listing.h"

namespace trellan {
namespace {

constexpr std::string_view lang_extension = ".lng";

// Little-endian fields of the bitmap headers; the caller checks the length.
std::uint32_t le_u32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

std::uint16_t le_u16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

} // namespace

std::vector<std::string> Create_Lang_List(const std::string& dir_language, const NameOrder& before)
{
    std::vector<std::string> list;
    const std::filesystem::path folder = path_from_utf8(dir_language);
    for (const FolderEntry& entry : list_folder(folder)) {
        const std::string name = utf8_from_path(entry.name);
        // The loader finds a file whose name differs in case from the
        // language's, so every one listed loads. A link is never listed,
        // whatever it points to.
        if (matches_lng_pattern(name) && !entry.link && listable_language_file(folder / entry.name))
            list.push_back(name);
    }
    if (before)
        std::stable_sort(list.begin(), list.end(), before);
    else
        std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
            return less_ignore_case(a, b);
        });
    return list;
}

int page_count(int count)
{
    return (count + langs_per_page - 1) / langs_per_page;
}

LangPage lang_page(int count, int num_page)
{
    LangPage page;
    page.prev_visible = num_page != 1;
    page.next_visible = num_page != page_count(count);
    page.first = (num_page - 1) * langs_per_page;
    page.shown = std::clamp(count - page.first, 0, langs_per_page);
    return page;
}

int next_page(int show_page, int pages, bool forward)
{
    if (forward)
        return pages >= show_page + 1 ? show_page + 1 : show_page;
    return show_page >= 2 ? show_page - 1 : show_page;
}

int slot_entry(int show_page, int slot)
{
    return (show_page - 1) * langs_per_page + slot - 1;
}

std::string language_name(const std::string& file_name)
{
    // Characters, not bytes: the name may be in any script.
    const std::u32string chars = to_u32(file_name);
    if (chars.size() <= lang_extension.size())
        return {};
    return to_utf8(std::u32string_view(chars).substr(0, chars.size() - lang_extension.size()));
}

std::string page_label(const AppContext& ctx, int page, int pages)
{
    return str(ctx, Str::Page) + std::to_string(page) + str(ctx, Str::PageOf) +
           std::to_string(pages);
}

std::string change_language_question(const AppContext& ctx, const std::string& from,
                                     const std::string& to)
{
    return str(ctx, Str::ChangeLanguageFrom) + from + str(ctx, Str::ChangeLanguageTo) + to +
           str(ctx, Str::ChangeLanguageEnd);
}

std::optional<std::string> flag_path(const std::string& dir_language, const std::string& name)
{
    // A name that is not a plain file name (a separator, a drive as in
    // "C:evil") would lead out of LANGUAGE: it has no flag of its own.
    for (const std::string& file : {is_plain_language_name(name) ? name + ".bmp" : std::string(),
                                    std::string("DefaultFlag.bmp")}) {
        if (file.empty())
            continue;
        std::string path = join_path(dir_language, file);
        if (trellan::is_regular_file(path_from_utf8(path)))
            return path;
    }
    return std::nullopt;
}

bool bmp_complete(std::string_view bytes)
{
    constexpr std::size_t file_header = 14;
    constexpr std::size_t core_header = 12; // the oldest form: 16-bit sizes
    constexpr std::size_t info_header = 40;
    if (bytes.size() < file_header + core_header || bytes.substr(0, 2) != "BM")
        return false;
    const std::uint64_t pixels_at = le_u32(bytes, 10);
    const std::uint32_t header_size = le_u32(bytes, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t image_size = 0;
    if (header_size == core_header) {
        width = le_u16(bytes, 18);
        height = le_u16(bytes, 20);
        bits = le_u16(bytes, 24);
    } else if (header_size >= info_header && bytes.size() >= file_header + info_header) {
        width = static_cast<std::int32_t>(le_u32(bytes, 18));
        // Negative height: rows stored top-down.
        height = static_cast<std::int32_t>(le_u32(bytes, 22));
        bits = le_u16(bytes, 28);
        compression = le_u32(bytes, 30);
        image_size = le_u32(bytes, 34);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || pixels_at < file_header + header_size ||
        pixels_at >= bytes.size())
        return false;

    constexpr std::uint32_t bi_rgb = 0, bi_bitfields = 3, bi_alphabitfields = 6;
    if (compression == bi_rgb || compression == bi_bitfields || compression == bi_alphabitfields) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        // Rows are padded to whole 32-bit words. 64-bit sums cannot overflow
        // with 32-bit sizes.
        const std::uint64_t row = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
        return pixels_at + row * rows <= bytes.size();
    }
    return pixels_at + image_size <= bytes.size();
}

CheckBoxEnables Update_CheckBox(bool en_con_checked, bool update_checked)
{
    CheckBoxEnables e;
    e.update_enabled = en_con_checked;
    e.check_enabled = e.update_enabled && update_checked;
    return e;
}

} // namespace trellan
