#include "rd/package_pieces.h"

#include <algorithm>
#include <limits>
#include <span>

#include "format/game.h"
#include "format/results_package.h"

namespace gridlog::rd {
namespace {

namespace pkg = package_format;

// Up to this length a package is read whole: one read costs less than three.
constexpr std::size_t readWholeUpTo = 8192;
// The head with the longest track name, then R.
constexpr std::size_t longestOpening = pkg::headFixedSize + std::numeric_limits<std::uint8_t>::max() + 4;
// L is one byte: a trailer is never longer than this.
constexpr std::size_t longestTrailer = pkg::trailerFixedSize + std::numeric_limits<std::uint8_t>::max();

PackagePieces wholeFile(const std::string& path, Bytes& buffer) {
  auto read = whole_files::readFileInto(path, pkg::maxPackageLength, buffer);
  PackagePieces pieces{read.outcome, read.length, std::move(read.reason), {}};
  if (read.outcome == whole_files::FileRead::Outcome::read) {
    pieces.bytes = ByteSpan(buffer).first(static_cast<std::size_t>(read.length));
  }
  return pieces;
}

}  // namespace

PackagePieces readPackagePieces(const std::string& path, Bytes& buffer) {
  whole_files::FilePieces file(path, pkg::maxPackageLength);
  const auto& opened = file.opened();
  if (opened.outcome != whole_files::FileRead::Outcome::read) {
    return {opened.outcome, opened.length, opened.reason, {}};
  }
  const auto length = static_cast<std::size_t>(opened.length);
  if (buffer.size() < length) buffer.resize(length);
  const auto bytes = ByteSpan(buffer).first(length);
  // Bytes [from, to) of the file, as far as it goes; false when they cannot all be read.
  auto fill = [&](std::size_t from, std::size_t to) {
    to = std::min(to, length);
    if (from >= to) return true;
    auto got = file.readAt(from, std::span(buffer).subspan(from, to - from));
    return got && *got == to - from;
  };
  bool complete = fill(0, length <= readWholeUpTo ? length : longestOpening);
  // A package that ends inside its head or its results copy is judged by its head alone.
  auto opening = complete && length > readWholeUpTo ? pkg::decodeOpening(bytes) : std::nullopt;
  if (opening) {
    const std::size_t cfgAt = opening->resultsAt + opening->resultsLength;
    // A trailer ends at the end of the file, so one can only stand in its last bytes: at a
    // split given earlier than those (--cfg-length) no bytes can make one, and none are read.
    complete = fill(cfgAt, cfgAt + game::raceCfgMinimumLength) &&
               fill(length - std::min(length - cfgAt, longestTrailer), length);
  }
  if (!complete) return wholeFile(path, buffer);
  return {whole_files::FileRead::Outcome::read, opened.length, {}, bytes};
}

}  // namespace gridlog::rd
