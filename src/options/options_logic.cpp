// Language list, paging and enabling rules of the software options.
#include "options/options_logic.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/text.h"

namespace trellan {
namespace {

constexpr std::string_view lang_extension = ".lng";

// The loader opens "<name>.lng" exactly, so only that spelling is a language
// file here, and a bare ".lng" names no language.
bool is_lang_file_name(const std::string& name)
{
    return name.size() > lang_extension.size() && name.ends_with(lang_extension);
}

} // namespace

std::vector<std::string> Create_Lang_List(const std::string& dir_language)
{
    namespace fs = std::filesystem;
    std::vector<std::string> list;
    std::error_code ec;
    fs::directory_iterator it(dir_language, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_lang_file_name(name))
            continue;
        // symlink_status: a link is never listed, whatever it points to.
        std::error_code st_ec;
        if (!fs::is_regular_file(it->symlink_status(st_ec)) || st_ec)
            continue;
        if (::access(it->path().c_str(), R_OK) != 0)
            continue;
        list.push_back(name);
    }
    std::sort(list.begin(), list.end(),
              [](const std::string& a, const std::string& b) { return less_ignore_case(a, b); });
    return list;
}

int page_count(int count) { return (count + langs_per_page - 1) / langs_per_page; }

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

int slot_entry(int show_page, int slot) { return (show_page - 1) * langs_per_page + slot - 1; }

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
    return ctx.str(43) + std::to_string(page) + ctx.str(44) + std::to_string(pages);
}

std::string change_language_question(const AppContext& ctx, const std::string& from,
                                     const std::string& to)
{
    return ctx.str(54) + from + ctx.str(55) + to + ctx.str(56);
}

std::optional<std::string> flag_path(const std::string& dir_language, const std::string& name)
{
    std::error_code ec;
    for (const std::string& file : {name + ".bmp", std::string("DefaultFlag.bmp")}) {
        std::string path = join_path(dir_language, file);
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return std::nullopt;
}

CheckBoxEnables Update_CheckBox(bool en_con_checked, bool update_checked)
{
    CheckBoxEnables e;
    e.update_enabled = en_con_checked;
    e.check_enabled = e.update_enabled && update_checked;
    return e;
}

} // namespace trellan
