// Text for a terminal of a given width: words carried onto the next line, a word wider than
// the line (a long path) broken where the line ends and never cut, each carried line indented.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gridlog::rd {

// The width gridlog-rd keeps its tables and help to: a terminal's classic 80 columns.
constexpr std::size_t helpWidth = 80;

// One line of text, as lines of at most `width` columns (the first as it starts, every later
// one with `indent` spaces first), each ended by "\n".
std::string wrapLine(std::string_view line, std::size_t width, std::size_t indent);

// A help text with each line wrapped at `width`: a line's carried lines are indented as far as
// its description starts (after the run of spaces behind an option's name, or its own
// indentation).
std::string wrapHelp(std::string_view help, std::size_t width);

}  // namespace gridlog::rd
