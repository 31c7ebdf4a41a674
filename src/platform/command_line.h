// The program's own arguments, as the bytes that its host paths take.
//
// On POSIX the arguments are bytes and so are the host's paths: argv as given. On Windows
// main's argv is the text of the system's ANSI code page, which is neither what gridlog's DOS
// names are (code page 437, as DOSBox shows a host file's name to the game) nor what
// gridlog-rd's, the stand-in's and the DOSBox launcher's paths are (UTF-8), and the C runtime
// turns a character the ANSI page lacks into "?", which then names another file or a wildcard.
// So on Windows the arguments come from the command line's UTF-16 text (GetCommandLineW, split
// as the C runtime splits it by CommandLineToArgvW) and are spelt in the program's own bytes;
// an argument that those bytes cannot hold is refused, never passed on mangled.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gridlog::command_line {

// The bytes of a program's host paths.
enum class PathBytes {
  dosCodePage,  // gridlog: DOS names, code page 437 on Windows
  utf8,         // gridlog-rd, the stand-in, the DOSBox launcher
};

struct Arguments {
  std::vector<std::string> values;  // argv[0], the program's name (a character it lacks as "?"), first
  // The position (1 for argv[1]) of the first argument that the path bytes cannot hold; 0 when
  // every argument is held. Its value and those after it are not in `values`.
  std::size_t unheld = 0;
};

Arguments programArguments(int argc, char** argv, PathBytes bytes);

}  // namespace gridlog::command_line
