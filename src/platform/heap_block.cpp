#include "platform/heap_block.h"

#include <algorithm>

namespace gridlog {
namespace {
int live = 0;
std::size_t liveTotal = 0;
std::size_t peakTotal = 0;
}  // namespace

HeapBlock::HeapBlock(std::size_t size) : bytes_(size) {
  ++live;
  liveTotal += size;
  peakTotal = std::max(peakTotal, liveTotal);
}

HeapBlock::~HeapBlock() {
  --live;
  liveTotal -= bytes_.size();
}

int HeapBlock::liveCount() { return live; }
std::size_t HeapBlock::liveBytes() { return liveTotal; }
std::size_t HeapBlock::peakBytes() { return peakTotal; }
void HeapBlock::resetPeak() { peakTotal = liveTotal; }

}  // namespace gridlog
