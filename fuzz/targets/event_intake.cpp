// The event config file through the whole intake, in the sample game directory: the check,
// the reader, the track text, the race CFG patch, the field list and the car files, then the
// restore. Whatever the file holds, the directory must afterwards be byte for byte as the
// driver left it: every refusal comes before the first change, and every change is put back.
#include "cars/restore.h"
#include "driver/session_driver.h"
#include "fuzz_targets.h"
#include "platform/heap_block.h"
#include "testing/fuzz_host.h"
#include "testing/sample_game.h"
#include "util/run_end.h"

namespace gridlog::fuzz::event_intake {
namespace {

const ScratchDir& gameDir() {
  static const ScratchDir dir;
  static const bool laid = (laySampleGame(dir), true);
  (void)laid;
  return dir;
}

void runIntake(Host& host, SessionState& state) {
  try {
    prepareEvent(host, state);
  } catch (const RunEnd&) {
    // The early ends of the intake: the session driver puts back what was changed, as here.
  }
  state.eventConfigHandle.reset();
  undoRun(host, state);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const ScratchDir& dir = gameDir();
  dir.write("cfg.dat", std::vector<std::uint8_t>(data, data + size));
  const Tree before = dir.snapshot();
  FuzzHost fuzzHost;
  {
    ScratchDir::Inside inside(dir);
    SessionState state = sampleSession();
    runIntake(fuzzHost.host, state);
    if (state.filesNotPutBack != 0) brokenPromise("a game file was not put back:" + fuzzHost.console.written, size);
  }
  if (HeapBlock::liveCount() != 0) brokenPromise("a heap block outlived its step", size);
  std::string difference = treeDifference(before, dir.snapshot());
  if (!difference.empty()) brokenPromise("the game directory changed:\n" + difference + fuzzHost.console.written, size);
  return 0;
}

}  // namespace gridlog::fuzz::event_intake
