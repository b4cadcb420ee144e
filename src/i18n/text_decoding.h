// Turns the bytes of a language file into characters: byte-order mark for
// UTF-8 and UTF-16, otherwise UTF-8 when it is valid and Windows-1252 when not.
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

} // namespace trellan
