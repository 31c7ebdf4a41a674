// The Race Directors' reading of a results package. Every race CFG length the reader offers
// must decode, and the package it decodes to must encode to exactly the bytes it came from;
// a length it does not offer must not decode.
#include <algorithm>

#include "format/results_package.h"
#include "fuzz_targets.h"

namespace gridlog::fuzz::rd_results_package {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  namespace fmt = gridlog::package_format;
  ByteSpan bytes(data, size);
  auto lengths = fmt::possibleRaceCfgLengths(bytes);
  for (std::size_t c : lengths) {
    auto package = fmt::decode(bytes, c);
    if (!package) brokenPromise("an offered race CFG length does not decode", size);
    auto encoded = fmt::encode(*package);
    if (encoded.size() != size || !std::equal(encoded.begin(), encoded.end(), data)) {
      brokenPromise("the decoded package encodes to other bytes", size);
    }
  }
  // A few lengths a Race Director might try by hand: the game's usual file and the limits.
  for (std::size_t c : {std::size_t{0}, std::size_t{56}, std::size_t{120}, size / 2, size}) {
    bool offered = std::find(lengths.begin(), lengths.end(), c) != lengths.end();
    if (fmt::decode(bytes, c).has_value() != offered) brokenPromise("decode and the offered lengths disagree", size);
  }
  return 0;
}

}  // namespace gridlog::fuzz::rd_results_package
