// The language file reader: one "STRn = text" line per entry, everything else
// ignored. Positions count characters, so the text is widened before parsing.
#include <algorithm>
#include <string_view>

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/text_to_int.h"
#include "i18n/language.h"
#include "i18n/text_decoding.h"

namespace trellan {
namespace {

constexpr char32_t pilcrow = U'\u00B6';

// Applies one line. Returns false when a line that begins with "STR" is
// dropped, true when it is stored or is no entry line at all; `stored` tells
// the two apart.
bool apply_line(AppContext& ctx, std::u32string_view raw, bool& stored)
{
    stored = false;
    const std::u32string_view line = trim_controls(raw);
    if (line.substr(0, 3) != U"STR")
        return true;

    // The character right before "=" is the separator, never part of the
    // index: "STR12=Open" is entry 1, as it always was in files in the field.
    const std::size_t eq = line.find(U'=');
    std::u32string_view index_text;
    if (eq != std::u32string_view::npos && eq >= 5)
        index_text = trim_controls(line.substr(3, eq - 4));
    const std::int32_t index = Text_To_Int(to_utf8(index_text), -1);
    if (index < 0 || index >= ctx.Lang_Count())
        return false;

    std::u32string_view text = trim_controls(line.substr(eq + 1));
    if (text.empty())
        return false;
    if (const auto comment = text.find(U"/#/"); comment != std::u32string_view::npos) {
        text = trim_controls(text.substr(0, comment));
        if (text.empty())
            return false;
    }
    // Pilcrows quote the text so that its blanks survive the trimming above.
    if (text.front() == pilcrow)
        text.remove_prefix(1);
    if (const auto close = text.find(pilcrow); close != std::u32string_view::npos)
        text = text.substr(0, close);

    ctx.Lang_Strings[static_cast<std::size_t>(index)] = to_utf8(text);
    stored = true;
    return true;
}

} // namespace

LangFileReport Load_Lang_File(AppContext& ctx, const std::filesystem::path& file)
{
    LangFileReport report;
    const Result<std::string> bytes = read_file(file, max_lang_file_size);
    if (!bytes) {
        report.status = Status::failure(bytes.message());
        return report;
    }
    const DecodedText decoded = decode_text_file(*bytes);
    const std::u32string_view text = decoded.text;

    // Lines end with CR LF, LF or CR. After a decoding fault the line that
    // was cut short is dropped: it may hold half a text.
    int line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of(U"\r\n", pos);
        if (end == std::u32string_view::npos && !decoded.fault.empty())
            break;
        const std::size_t stop = end == std::u32string_view::npos ? text.size() : end;
        ++line_number;
        bool stored = false;
        if (apply_line(ctx, text.substr(pos, stop - pos), stored)) {
            if (stored)
                ++report.applied;
        } else {
            ++report.ignored;
            if (report.ignored_lines.size() < LangFileReport::max_listed_lines)
                report.ignored_lines.push_back(line_number);
        }
        if (stop == text.size())
            break;
        pos = stop + 1;
        if (text[stop] == U'\r' && pos < text.size() && text[pos] == U'\n')
            ++pos;
    }

    if (!decoded.fault.empty())
        report.status =
            Status::failure("Cannot decode " + utf8_from_path(file) + ": " + decoded.fault);
    return report;
}

} // namespace trellan
