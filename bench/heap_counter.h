// HeapCounter: every byte the bench binary holds on the C heap, with its peak.
//
// The tool keeps one file's contents in one HeapBlock at a time, so its heap use should stay
// near the largest file it reads. To see all of its heap, not only the blocks, the bench binary
// replaces the malloc family (operator new calls malloc, and so does the C library's opendir)
// and counts the usable size of every live allocation. The directory streams that the DOS name
// lookup opens are counted apart, so that the figures can say what fills the gap between the
// largest file and the peak.
#pragma once

#include <cstdint>

namespace gridlog::bench {

struct HeapFigures {
  std::int64_t peak_B = 0;                    // the most held at once since startCounting, above the start
  std::int64_t fileBlocksAtPeak_B = 0;        // HeapBlock bytes held at that moment
  std::int64_t directoryStreamsAtPeak_B = 0;  // opendir buffers held at that moment
  std::int64_t directoryStreamsPeak_B = 0;    // the most opendir buffers held at once
  std::int64_t directoryScans = 0;            // opendir calls
  std::int64_t allocations = 0;               // malloc family calls
};

// Takes the heap held now as the zero of the figures.
void startCounting();
HeapFigures stopCounting();

}  // namespace gridlog::bench
