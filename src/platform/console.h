// The console program's arguments and output: UTF-8 inside, whatever the
// system's console takes outside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trellan {

// The program's arguments after its own name, as UTF-8. On Windows they are
// read as UTF-16 from the system (the `argv` of main is in the ANSI code
// page there and loses every other character), and `argc`/`argv` are not
// used.
std::vector<std::string> console_arguments(int argc, char* argv[]);

enum class ConsoleStream { output, error };

// Writes UTF-8 text to standard output or error, at once. A Windows console
// is given the text as UTF-16, so every script shows whatever the console's
// code page; a pipe or a file gets the UTF-8 bytes as they are.
void write_console(ConsoleStream stream, std::string_view utf8);

} // namespace trellan
