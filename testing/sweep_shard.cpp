/*
 * Turns the shard text of the environment into checked numbers, and names a shard in words.
 */
#include "testing/sweep_shard.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace gridlog::testing {

std::string SweepShard::name() const {
  if (count == 1) return "every point";
  return "shard " + std::to_string(index) + " of " + std::to_string(count);
}

SweepShard sweepShardOfThisRun() {
  const char* value = std::getenv("GRIDLOG_CRASH_SHARD");
  if (value == nullptr) return {};
  const std::string_view text(value);
  const auto slash = text.find('/');
  SweepShard shard;
  // from_chars stops at the first character that does not fit a number, so the test against end
  // turns down "4x".
  auto number = [](std::string_view digits, long& out) {
    const auto* end = digits.data() + digits.size();
    auto [at, error] = std::from_chars(digits.data(), end, out);
    return !digits.empty() && error == std::errc() && at == end;
  };
  // A missing slash is caught first, before its position is used to cut the text. A count below 1
  // is refused because holds() divides by it.
  if (slash == std::string_view::npos || !number(text.substr(0, slash), shard.index) ||
      !number(text.substr(slash + 1), shard.count) || shard.count < 1 || shard.index < 0 ||
      shard.index >= shard.count) {
    throw std::invalid_argument("GRIDLOG_CRASH_SHARD is not k/n with 0 <= k < n: " + std::string(text));
  }
  return shard;
}

}  // namespace gridlog::testing
