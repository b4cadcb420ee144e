// The string table: its built-in English texts, the language file reader and
// the loading order (defaults first, then the chosen language's file, or
// English's when that one is missing).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "context/app_context.h"
#include "i18n/str.h"

namespace trellan {

// The built-in texts in index order; blanks at either end belong to the text.
const std::vector<std::string>& default_strings();

// One built-in text.
const std::string& default_text(Str id);

// Replaces the whole table with the built-in texts.
void Set_Default_Lang(AppContext& ctx);

// What one language file did to the table. The program itself ignores it;
// it is there for tests and for checking the languages we ship.
struct LangFileReport {
    // Failure when the file could not be read or decoded to its end; the lines
    // before the fault are applied all the same.
    Status status;
    // Lines whose text was stored in the table.
    int applied = 0;
    // Lines that began with "STR" but were dropped by a later rule.
    int ignored = 0;
    // Their line numbers, counting from 1 (only the first max_listed_lines).
    std::vector<int> ignored_lines;

    static constexpr std::size_t max_listed_lines = 1000;
};

// Language files are a few kilobytes; anything this large is not one.
inline constexpr std::size_t max_lang_file_size = 8 * 1024 * 1024;

// Reads `file` and replaces every entry that one of its lines sets; other
// entries keep their present text. Never shows anything.
LangFileReport Load_Lang_File(AppContext& ctx, const std::filesystem::path& file);

// A string table and the language it was loaded for.
struct LoadedLanguage {
    std::vector<std::string> strings;
    std::string name;
};

// Defaults, then `dir_language`/`lang_name`.lng, or failing that English.lng
// (and the name becomes "English"). A file whose name differs only in case is
// accepted when the exact name is missing. Changes nothing outside.
LoadedLanguage load_language(const std::string& dir_language, const std::string& lang_name);

// load_language for the context's folder and language, into its table and
// Lang_Name.
void Load_Language(AppContext& ctx);

// Whether a language name from the settings file names a file in the
// language folder and nothing else: not empty, no separator, not "." or "..",
// and no drive ("C:evil" names a file elsewhere on Windows).
bool is_plain_language_name(const std::string& name);

// The language file of `name` in `folder`: the exact name when it exists,
// otherwise a file whose name matches without regard to case. Empty when there
// is none, or when `name` could reach outside `folder`.
std::filesystem::path find_lang_file(const std::filesystem::path& folder, const std::string& name);

} // namespace trellan
