#include "platform/heap_block.h"

#include <algorithm>

namespace gridlog {
namespace {
int live = 0;
int peakLive = 0;
std::size_t liveTotal = 0;
std::size_t peakTotal = 0;
}  // namespace

HeapBlock::HeapBlock(std::size_t size) : bytes_(size) {
  ++live;
  peakLive = std::max(peakLive, live);
  liveTotal += size;
  peakTotal = std::max(peakTotal, liveTotal);
}

HeapBlock::~HeapBlock() {
  --live;
  liveTotal -= bytes_.size();
}

int HeapBlock::liveCount() { return live; }
int HeapBlock::peakCount() { return peakLive; }
std::size_t HeapBlock::liveBytes() { return liveTotal; }
std::size_t HeapBlock::peakBytes() { return peakTotal; }
void HeapBlock::resetPeak() {
  peakTotal = liveTotal;
  peakLive = live;
}

}  // namespace gridlog
