/*
 * Reads and skips through an open file, counting offset_ itself so that a skip can seek to an
 * absolute position.
 */
#include "event/event_source.h"

namespace gridlog {

bool FileSource::read(std::span<std::uint8_t> into) {
  auto got = file_.read(into);
  if (!got || *got != into.size()) return false;
  offset_ += into.size();
  return true;
}

bool FileSource::skip(std::uint64_t count) {
  if (!file_.seek(offset_ + count)) return false;
  offset_ += count;
  return true;
}

}  // namespace gridlog
