// The language file loader on arbitrary bytes (byte-order marks, UTF-16,
// Windows-1252, broken sequences): the table keeps all its entries, loading is
// deterministic, and no more entries are counted than the file has lines.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz_support.h"
#include "i18n/language.h"
#include "i18n/text_decoding.h"

namespace {

// Lines as the file shows them once decoded: CR LF, LF and CR each end one.
int count_lines(std::u32string_view text)
{
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n' || text[i] == U'\r') {
            ++lines;
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = trellan::fuzz::scratch_dir() / "Fuzz.lng";
    trellan::fuzz::put_file(file, bytes);

    trellan::AppContext first;
    trellan::Set_Default_Lang(first);
    const trellan::LangFileReport report = trellan::Load_Lang_File(first, file);

    FUZZ_CHECK(first.Lang_Strings.size() == trellan::lang_count);
    FUZZ_CHECK(first.Lang_Count() == trellan::lang_count);
    FUZZ_CHECK(report.applied >= 0 && report.ignored >= 0);
    FUZZ_CHECK(report.applied + report.ignored <=
               count_lines(trellan::decode_text_file(bytes).text));
    FUZZ_CHECK(report.ignored_lines.size() ==
               std::min<std::size_t>(static_cast<std::size_t>(report.ignored),
                                     trellan::LangFileReport::max_listed_lines));

    // Whatever the file's encoding, the table holds UTF-8, and an entry only
    // changes when a line was applied.
    const auto& defaults = trellan::default_strings();
    int changed = 0;
    for (std::size_t i = 0; i < first.Lang_Strings.size(); ++i) {
        FUZZ_CHECK(trellan::is_valid_utf8(first.Lang_Strings[i]));
        changed += first.Lang_Strings[i] != defaults[i];
    }
    FUZZ_CHECK(changed <= report.applied);

    trellan::AppContext second;
    trellan::Set_Default_Lang(second);
    const trellan::LangFileReport again = trellan::Load_Lang_File(second, file);
    FUZZ_CHECK(second.Lang_Strings == first.Lang_Strings);
    FUZZ_CHECK(again.applied == report.applied && again.ignored == report.ignored);
    FUZZ_CHECK(again.status.ok() == report.status.ok());
    return 0;
}
