// libFuzzer's entry for one target, chosen when the executable is built.
#include "fuzz_targets.h"

#ifndef GRIDLOG_FUZZ_TARGET
#error "GRIDLOG_FUZZ_TARGET names the target's namespace"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return gridlog::fuzz::GRIDLOG_FUZZ_TARGET::fuzzOne(data, size);
}
