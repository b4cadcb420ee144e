// Turns the bytes of a language file into characters: byte-order mark for
// UTF-8 and UTF-16, otherwise UTF-8 when it is valid and an 8-bit code page
// when not.
#pragma once

#include <string>
#include <string_view>

namespace trellan {

struct DecodedText {
    std::u32string text;
    // Empty when the whole file decoded; otherwise why decoding stopped. `text`
    // then holds what came before the fault.
    std::string fault;
};

DecodedText decode_text_file(std::string_view bytes);

// Text in the system's 8-bit code page, every byte a character: on Windows
// the ANSI code page (GetACP), as Windows programs write such files; on Linux,
// which has no such setting, Windows-1252, the code page of the files from
// the field.
std::u32string decode_eight_bit(std::string_view bytes);

} // namespace trellan
