// Cases 1 and 2: a whole session at the format's limits, against the floor of its file
// operations, and the heap it holds.
#include <benchmark/benchmark.h>

#include <chrono>

#include "heap_counter.h"
#include "limits_session.h"
#include "platform/heap_block.h"
#include "testing/test_host.h"

namespace gridlog::bench {
namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const char* carNamesLabel(CarNames names) {
  return names == CarNames::upperCase ? "car files named in upper case" : "car files named as the field list";
}

// The tool's session and the floor, one after the other in every iteration, so that both see
// the same state of the file system; the reported time is the tool's.
void sessionAgainstFloor(benchmark::State& state) {
  auto names = static_cast<CarNames>(state.range(0));
  LimitsSession session(names);
  if (session.runTool() != 0 || !session.directoryPutBack() || !session.packageComplete()) {
    state.SkipWithError("the session did not complete and put every game file back");
    return;
  }
  session.clearSessionOutput();
  session.runFloor();
  if (!session.directoryPutBack()) {
    state.SkipWithError("the floor did not put every game file back");
    return;
  }
  session.clearSessionOutput();

  double tool_s = 0;
  double floor_s = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    int status = session.runTool();
    auto toolEnd = Clock::now();
    session.clearSessionOutput();
    auto floorStart = Clock::now();
    session.runFloor();
    auto floorEnd = Clock::now();
    session.clearSessionOutput();
    if (status != 0) {
      state.SkipWithError("a session ended early");
      return;
    }
    state.SetIterationTime(secondsOf(toolEnd - start));
    tool_s += secondsOf(toolEnd - start);
    floor_s += secondsOf(floorEnd - floorStart);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["session_us"] = 1e6 * tool_s / n;
  state.counters["floor_us"] = 1e6 * floor_s / n;
  state.counters["ratio"] = tool_s / floor_s;
  state.SetLabel(carNamesLabel(names));
}
BENCHMARK(sessionAgainstFloor)
    ->Name("Session/AgainstFloor")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The heap of one session: the file blocks (the tool's own count) and all of the C heap.
void sessionHeap(benchmark::State& state) {
  auto names = static_cast<CarNames>(state.range(0));
  LimitsSession session(names);
  HeapFigures tool;
  HeapFigures floor;
  std::size_t blocksPeak_B = 0;
  std::size_t transcript_B = 0;
  for (auto _ : state) {
    HeapBlock::resetPeak();
    startCounting();
    int status = session.runTool(&transcript_B);
    tool = stopCounting();
    blocksPeak_B = HeapBlock::peakBytes();
    session.clearSessionOutput();
    startCounting();
    session.runFloor();
    floor = stopCounting();
    session.clearSessionOutput();
    if (status != 0) {
      state.SkipWithError("a session ended early");
      return;
    }
  }
  // The bench's own part of the session's heap: the test host with its 80x25 screen and the
  // driver's script (the transcript it writes is counted apart, above).
  startCounting();
  {
    testing::TestHost harness;
    typeNewDriver(harness.console);
  }
  const HeapFigures harness = stopCounting();

  auto& c = state.counters;
  c["largestFile_B"] = static_cast<double>(largestFile);
  c["fileBlocksPeak_B"] = static_cast<double>(blocksPeak_B);
  c["fileBlocksWithinLargest"] = blocksPeak_B <= largestFile ? 1 : 0;
  c["heapPeak_B"] = static_cast<double>(tool.peak_B);
  c["heapWithinLargestPlus64KiB"] = tool.peak_B <= static_cast<std::int64_t>(largestFile + 65536) ? 1 : 0;
  c["atPeak_fileBlocks_B"] = static_cast<double>(tool.fileBlocksAtPeak_B);
  c["atPeak_dirStreams_B"] = static_cast<double>(tool.directoryStreamsAtPeak_B);
  c["atPeak_rest_B"] = static_cast<double>(tool.peak_B - tool.fileBlocksAtPeak_B - tool.directoryStreamsAtPeak_B);
  c["testHost_B"] = static_cast<double>(harness.peak_B);
  c["testConsoleTranscript_B"] = static_cast<double>(transcript_B);
  c["dirStreamsPeak_B"] = static_cast<double>(tool.directoryStreamsPeak_B);
  c["dirScans"] = static_cast<double>(tool.directoryScans);
  c["allocations"] = static_cast<double>(tool.allocations);
  c["floorHeapPeak_B"] = static_cast<double>(floor.peak_B);
  state.SetLabel(carNamesLabel(names));
}
BENCHMARK(sessionHeap)->Name("Session/Heap")->Arg(0)->Arg(1)->Iterations(1);

}  // namespace
}  // namespace gridlog::bench
