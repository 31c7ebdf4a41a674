// The field list's entries. Byte 0 chooses the event's car count (0 to 40), the rest is the
// file. A list the tool takes must give exactly that many plain, lower-cased names that fit
// the 13-byte car file name, each once.
#include <algorithm>
#include <set>

#include "cars/field_list.h"
#include "format/plain_name.h"
#include "fuzz_targets.h"
#include "session/session_state.h"

namespace gridlog::fuzz::field_list {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int count = data[0] % (maxCars + 1);
  auto entries = parseFieldList(ByteSpan(data + 1, size - 1), count);
  if (!entries.fault.empty()) {
    if (entries.names.size() >= static_cast<std::size_t>(count)) brokenPromise("a fault after every entry", size);
    return 0;
  }
  if (entries.names.size() != static_cast<std::size_t>(count)) brokenPromise("too few or too many names", size);
  std::set<std::string> seen;
  for (const auto& name : entries.names) {
    if (!isPlainFileName(name)) brokenPromise("a name that is not a plain file name", size);
    if (name.size() > decltype(CarRecord::carFileName)::capacity) brokenPromise("a name longer than 12", size);
    if (lowerAscii(name) != name) brokenPromise("a name not lower-cased", size);
    if (!seen.insert(name).second) brokenPromise("a car named twice", size);
  }
  return 0;
}

}  // namespace gridlog::fuzz::field_list
