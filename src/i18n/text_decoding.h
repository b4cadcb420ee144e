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

// The bytes of a text file as UTF-8, by the rules of decode_text_file, but
// never cut short at a fault: after a UTF-8 mark the bytes are kept as they
// are; an unpaired UTF-16 surrogate becomes its three-byte form, and an odd
// last byte of UTF-16 the byte 0xFF. So whatever did not decode stays where
// it stood as bytes that are not UTF-8, for a later check to find.
std::string text_file_as_utf8(std::string_view bytes);

// Text in the system's 8-bit code page, every byte a character: on Windows
// the ANSI code page (GetACP), as Windows programs write such files; on Linux,
// which has no such setting, Windows-1252, the code page of the files from
// the field.
std::u32string decode_eight_bit(std::string_view bytes);

} // namespace trellan
