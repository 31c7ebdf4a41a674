// The event config file through the whole intake, in the sample game directory: the check,
// the reader, the track text, the race CFG patch, the field list and the car files, then the
// restore. Whatever the file holds, the directory must afterwards be byte for byte as the
// driver left it: every refusal comes before the first change, and every change is put back.
#include "cars/restore.h"
#include "driver/session_driver.h"
#include "fuzz_targets.h"
#include "platform/heap_block.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::fuzz::event_intake {
namespace {

const testing::TempDir& gameDir() {
  static const testing::TempDir dir(testing::TempDir::enteredPerInput);
  static const bool laid = (testing::sampleGameWithLateModels().lay(dir.path()), true);
  (void)laid;
  return dir;
}

void runIntake(Host& host, SessionState& state) {
  try {
    prepareEvent(host, state);
  } catch (const RunEnd&) {
    // The early ends of the intake: the session driver puts back what was changed, as here.
  }
  state.eventConfigSource.reset();
  undoRun(host, state);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const testing::TempDir& dir = gameDir();
  dir.write("cfg.dat", std::vector<std::uint8_t>(data, data + size));
  const testing::Tree before = dir.snapshot();
  testing::TestHost t;
  {
    testing::TempDir::Inside inside(dir);
    SessionState state = testing::sampleSession();
    runIntake(t.host, state);
    if (state.filesNotPutBack != 0) brokenPromise("a game file was not put back:" + t.console.transcript(), size);
  }
  if (HeapBlock::liveCount() != 0) brokenPromise("a heap block outlived its step", size);
  std::string difference = testing::treeDifference(before, dir.snapshot());
  if (!difference.empty()) brokenPromise("the game directory changed:\n" + difference + t.console.transcript(), size);
  return 0;
}

}  // namespace gridlog::fuzz::event_intake
