/*
 * Reads a fixed number of car file names from a field list and stops at the first entry that
 * breaks a rule. Each entry passes the length, bounds, terminator, plain-name and duplicate checks
 * in that order. On a fault the names gathered so far stay in the result, so callers test the
 * fault before they use the names.
 */
#include "format/field_list_format.h"

#include <algorithm>

#include "format/plain_name.h"
#include "util/fixed_text.h"
#include "util/format_text.h"

namespace gridlog {
namespace {
constexpr std::size_t nameWidth = 13;  // carFileName, terminator included

// Why a field list cannot be used, filled into the tool's refusal of it.
constexpr Message tooFewEntries{"it holds %d entries, the event has %d cars"};
constexpr Message nameTooLong{"entry %d has a name of %d bytes, more than %d"};
constexpr Message pastTheEnd{"entry %d runs past the end of the file"};
constexpr Message nameWithoutEnd{"the name of entry %d has no end"};
constexpr Message nameNotPlain{"entry %d, '%s', is not a plain file name"};
constexpr Message carNamedTwice{"it names the car file '%s' twice"};
}  // namespace

FieldListEntries parseFieldList(ByteSpan bytes, int count) {
  FieldListEntries result;
  ByteReader r(bytes);
  for (int i = 0; i < count; ++i) {
    auto n32 = r.u32();
    if (!n32) {
      // Here i entries were read before the bytes ran out: with count 8 and a stop at i = 5, the
      // text gives 5 entries for 8 cars.
      result.fault = formatText(tooFewEntries, i, count);
      return result;
    }
    std::size_t n = *n32 & 0xFFFFu;
    if (n > nameWidth) {
      result.fault = formatText(nameTooLong, i + 1, static_cast<int>(n), static_cast<int>(nameWidth));
      return result;
    }
    auto raw = r.take(n);
    if (!raw) {
      result.fault = formatText(pastTheEnd, i + 1);
      return result;
    }
    auto nul = std::find(raw->begin(), raw->end(), 0);
    // A shorter name may lack its NUL and then fills all n bytes; 13 bytes without one leave no
    // room for it.
    if (nul == raw->end() && n == nameWidth) {
      result.fault = formatText(nameWithoutEnd, i + 1);
      return result;
    }
    std::string name = lowerAscii(textOf(raw->first(static_cast<std::size_t>(nul - raw->begin()))));
    if (!isPlainFileName(name)) {
      result.fault = formatText(nameNotPlain, i + 1, printableName(name).c_str());
      return result;
    }
    if (std::find(result.names.begin(), result.names.end(), name) != result.names.end()) {
      result.fault = formatText(carNamedTwice, name.c_str());
      return result;
    }
    result.names.push_back(std::move(name));
  }
  return result;
}

}  // namespace gridlog
