// gridlog-rd season show: every package of a season judged at once.
//
//   gridlog-rd season show season.json [DIR] [--csv FILE] [--json FILE] [--html FILE] [--cfg-length N]
//                          [--races 1-6,9]
//
// DIR (default: the season file's folder) is searched for *.res files, sub-folders included.
// The grid goes to standard output, unless the CSV or the JSON is written there ("-"), in blocks
// of races that fit the terminal's width; --races picks the races it shows.
// Exit status 0: every package clean and nobody missing; 1: any other verdict, or anybody
// missing; 2: a package malformed or ambiguous, or the season or an output that cannot be used.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace gridlog::rd {

struct SeasonArguments {
  std::string seasonFile;
  std::string dir;
  std::string csv;
  std::string json;
  std::string html;
  std::optional<std::size_t> raceCfgLength;
  std::string races;                 // "1-6,9": the races of the terminal's grid; "" for all
  std::optional<std::size_t> width;  // the terminal's width in columns; none: the host's
};

int seasonShow(const SeasonArguments& arguments, std::ostream& out, std::ostream& err);

}  // namespace gridlog::rd
