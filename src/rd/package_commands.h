// gridlog-rd package show: each results package that a driver sent, read and judged.
//
//   gridlog-rd package show FILE.res... [--cfg-length N] [--json] [--extract DIR] [--event cfg.dat]
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gridlog::rd {

struct PackageArguments {
  std::vector<std::string> packages;
  std::optional<std::size_t> raceCfgLength;
  bool json = false;
  std::string extractDir;
  std::string eventConfig;
};

int packageShow(const PackageArguments& arguments, std::ostream& out, std::ostream& err);

}  // namespace gridlog::rd
