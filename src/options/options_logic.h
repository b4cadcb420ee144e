// The software options without any window: the list of language files, the
// paging of six flags per page, the texts built for the dialog, the flag
// picture of a language and the enabling of the internet check boxes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"

namespace trellan {

inline constexpr int langs_per_page = 6;

// Whether file name `a` sorts before `b`.
using NameOrder = std::function<bool(const std::string& a, const std::string& b)>;

// The language files in `dir_language` ("English.lng", ...), sorted by name
// with `before`; without it, by name without regard to case. The window
// passes the user's collation, which this layer has no means to know. Names
// match "*.lng" and files are filtered as the system's listing does (see
// platform/language_listing.h): on Linux only regular files the program can
// read, no folders or links; on Windows by their attributes. A missing folder
// gives an empty list.
std::vector<std::string> Create_Lang_List(const std::string& dir_language,
                                          const NameOrder& before = {});

// Number of pages for `count` languages; 0 when there are none.
int page_count(int count);

// What page `num_page` (from 1) shows.
struct LangPage {
    bool prev_visible = false;
    bool next_visible = false;
    int first = 0; // list index shown in slot 1
    int shown = 0; // slots 1..shown are visible
};
LangPage lang_page(int count, int num_page);

// The page after a click on Next (`forward`) or Prev; the page stays at
// either end.
int next_page(int show_page, int pages, bool forward);

// The list index that `slot` (1 to 6) stands for on page `show_page`.
int slot_entry(int show_page, int slot);

// "English.lng" -> "English".
std::string language_name(const std::string& file_name);

// "Page 2 / 3" with the default texts.
std::string page_label(const AppContext& ctx, int page, int pages);

// "Do you want to change the Language from English to Italiano?" with the
// default texts.
std::string change_language_question(const AppContext& ctx, const std::string& from,
                                     const std::string& to);

// The flag picture of language `name`: its own, else the default flag, else none.
std::optional<std::string> flag_path(const std::string& dir_language, const std::string& name);

// Whether `bytes` hold a whole Windows bitmap: its headers, and every row of
// pixels they announce. Picture readers happily show a cut-off bitmap with
// garbage in its missing rows; a flag like that is better not shown at all.
// Compressed bitmaps are checked only as far as their headers say.
bool bmp_complete(std::string_view bytes);

// The manual check is possible only while both boxes are checked; a disabled
// update box keeps its check mark.
struct CheckBoxEnables {
    bool update_enabled = false;
    bool check_enabled = false;
};
CheckBoxEnables Update_CheckBox(bool en_con_checked, bool update_checked);

} // namespace trellan
