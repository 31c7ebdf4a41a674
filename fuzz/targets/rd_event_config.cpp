// The Race Directors' reading of an event config file. A file that decodes is re-encoded to
// exactly the bytes it was read from, up to the end of its race settings block.
#include <algorithm>

#include "format/event_config_format.h"
#include "fuzz_targets.h"

namespace gridlog::fuzz::rd_event_config {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  namespace fmt = gridlog::event_format;
  ByteSpan bytes(data, size);
  auto event = fmt::decode(bytes);
  auto header = fmt::parseHeader(bytes);
  if (!event) {
    if (header && size >= fmt::completeLength(*header)) brokenPromise("a complete file was not decoded", size);
    return 0;
  }
  if (!header || size < fmt::completeLength(*header)) brokenPromise("a short file was decoded", size);
  auto encoded = fmt::encode(*event);
  if (encoded.size() != fmt::completeLength(*header) || !std::equal(encoded.begin(), encoded.end(), data)) {
    brokenPromise("the decoded event encodes to other bytes", size);
  }
  return 0;
}

}  // namespace gridlog::fuzz::rd_event_config
