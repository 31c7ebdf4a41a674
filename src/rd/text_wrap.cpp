#include "rd/text_wrap.h"

#include <algorithm>

namespace gridlog::rd {

std::string wrapLine(std::string_view line, std::size_t width, std::size_t indent) {
  // A width too narrow for the indentation still moves on by one column per line.
  indent = std::min(indent, width > 0 ? width - 1 : 0);
  std::string out;
  // The line's own leading spaces stand as given.
  std::size_t at = 0;
  while (at < line.size() && line[at] == ' ') ++at;
  out.append(line.substr(0, at));
  std::size_t column = at;
  bool lineHasWord = false;
  auto newLine = [&] {
    out += '\n';
    out.append(indent, ' ');
    column = indent;
    lineHasWord = false;
  };
  while (at < line.size()) {
    std::size_t spaces = at;
    while (spaces < line.size() && line[spaces] == ' ') ++spaces;
    if (spaces == line.size()) break;  // trailing spaces are dropped
    std::size_t end = line.find(' ', spaces);
    if (end == std::string_view::npos) end = line.size();
    std::string_view gap = line.substr(at, spaces - at);
    std::string_view word = line.substr(spaces, end - spaces);
    // A word wider than any line is begun where it stands, and broken.
    const bool fitsALine = word.size() <= width - indent;
    const bool noRoom = column + gap.size() >= width;
    if (lineHasWord && column + gap.size() + word.size() > width && (fitsALine || noRoom)) {
      newLine();
    } else {
      out.append(gap);
      column += gap.size();
    }
    // A word wider than a whole line is broken where each line ends.
    while (column + word.size() > width && width > column) {
      out.append(word.substr(0, width - column));
      word.remove_prefix(width - column);
      newLine();
    }
    out.append(word);
    column += word.size();
    lineHasWord = true;
    at = end;
  }
  out += '\n';
  return out;
}

std::string wrapHelp(std::string_view help, std::size_t width) {
  std::string out;
  while (!help.empty()) {
    std::size_t end = help.find('\n');
    std::string_view line = help.substr(0, end);
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    if (line.size() <= width) {
      out.append(line);
      out += '\n';
      continue;
    }
    // "  --event cfg.dat            Judge each ...": carried lines start under "Judge".
    std::size_t indent = line.find_first_not_of(' ');
    std::size_t gap = line.find("  ", indent);
    if (indent > 0 && gap != std::string_view::npos) {
      std::size_t text = line.find_first_not_of(' ', gap);
      if (text != std::string_view::npos && text < width / 2) indent = text;
    }
    out += wrapLine(line, width, indent);
  }
  return out;
}

}  // namespace gridlog::rd
