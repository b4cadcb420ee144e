// Filling the string table: built-in defaults, then the chosen language file,
// with English as the fallback.
#include "i18n/language.h"

#include <algorithm>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"

namespace trellan {

bool is_plain_language_name(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return false;
    // Nor a drive: on Windows "C:evil" is a file in drive C's current folder.
    const std::filesystem::path path = path_from_utf8(name);
    return !path.has_root_path() && path.filename() == path;
}

const std::string& str(const AppContext& ctx, Str id)
{
    static const std::string none;
    const auto index = static_cast<std::size_t>(id);
    return index < ctx.Lang_Strings.size() ? ctx.Lang_Strings[index] : none;
}

std::string fill_placeholders(std::string_view pattern, std::span<const std::string> args)
{
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto arg = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (arg < args.size()) {
                out += args[arg];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string str(const AppContext& ctx, Str id, std::initializer_list<std::string> args)
{
    return fill_placeholders(str(ctx, id), std::span(args.begin(), args.size()));
}

std::string sentences_text(const AppContext& ctx, std::span<const Sentence> sentences)
{
    std::string text;
    for (const Sentence& sentence : sentences) {
        if (!text.empty())
            text += '\n';
        text += fill_placeholders(str(ctx, sentence.id), sentence.values);
    }
    return text;
}

void Set_Default_Lang(AppContext& ctx)
{
    ctx.Lang_Strings = default_strings();
}

std::filesystem::path find_lang_file(const std::filesystem::path& folder, const std::string& name)
{
    if (folder.empty() || !is_plain_language_name(name))
        return {};
    const std::string file_name = name + ".lng";
    const std::filesystem::path exact = folder / path_from_utf8(file_name);
    if (trellan::is_regular_file(exact))
        return exact;

    // Settings written where names ignore case may spell the language
    // differently from the file. Several candidates: take the first by name so
    // the choice does not depend on the order of the folder listing.
    std::filesystem::path found;
    for (const FolderEntry& entry : list_folder(folder)) {
        const std::string candidate_name = utf8_from_path(entry.name);
        if (!equals_ignore_case(candidate_name, file_name) ||
            !trellan::is_regular_file(folder / entry.name))
            continue;
        if (found.empty() || candidate_name < utf8_from_path(found.filename()))
            found = folder / entry.name;
    }
    return found;
}

LoadedLanguage load_language(const std::string& dir_language, const std::string& lang_name)
{
    // The file reader works on a context's table; this one holds nothing else.
    AppContext table;
    Set_Default_Lang(table);
    const std::filesystem::path folder = path_from_utf8(dir_language);
    std::string used = lang_name;
    auto file = find_lang_file(folder, used);
    if (file.empty()) {
        used = "English";
        file = find_lang_file(folder, used);
    }
    if (!file.empty())
        (void)Load_Lang_File(table, file);
    return {std::move(table.Lang_Strings), std::move(used)};
}

void Load_Language(AppContext& ctx)
{
    LoadedLanguage loaded = load_language(ctx.Dir_Language, ctx.Lang_Name);
    ctx.Lang_Strings = std::move(loaded.strings);
    ctx.Lang_Name = std::move(loaded.name);
}

} // namespace trellan
