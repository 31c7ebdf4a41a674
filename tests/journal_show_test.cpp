// gridlog-rd journal show: a journal written on Windows, whose 128-bit file ids have a high
// half in the records' wide tails, is printed with each id whole; one without a high half (any
// POSIX journal) keeps its inode numbers as they were printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/journal_format.h"
#include "testing/rd_run.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace jf = journal_format;

TEST(JournalShow, WindowsWideFileIdsArePrintedWhole) {
  TempDir dir;
  jf::Header header{"TRACKS", "CARS", "RACE.CFG", 0x1234, 0x55, "C:/league", true, 0x0001000200030004ull};
  jf::ReplacedFile file{"RACE.CFG",
                        "RACE.CFG",
                        true,
                        "race.bak",
                        false,
                        "RACE.CFG.new",
                        jf::FileId{0x10, "C:/league/shared.cfg", 0x20, 0, 0xABCDEF0000000001ull},
                        jf::Content{3, 4},
                        ""};
  jf::CopyMade copy{"RACE.CFG", 7, jf::Content{1, 2}, 0xD1};
  jf::Car wide{"CARS\\car1.car", "CARS/car1.car", {}, {0xFFFFFFFFFFFFFFFFull, "", 0, 0x8000000000000000ull, 0}, {}};
  jf::Car narrow{"CARS\\car2.car", "CARS/car2.car", {}, {77, "", 0, 0, 0}, {}};
  Bytes bytes = jf::encodeOpening(header);
  const Bytes frames = jf::encodeAppend({file, copy, wide, narrow}, 1);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  dir.write("gridlog.jnl", bytes);

  auto shown = runRdTool({"journal", "show", "gridlog.jnl"});
  ASSERT_EQ(0, shown.status) << shown.err;
  for (const char* line : {
           "game directory  'C:/league' (device 4660, file id 0x00010002000300040000000000000055, inodes kept)\n",
           "  original        existed; inode 16, a link to 'C:/league/shared.cfg' (file id "
           "0xabcdef00000000010000000000000020); 3 bytes, CRC-32 0x00000004\n",
           "event's copy of 'RACE.CFG': file id 0x00000000000000d10000000000000007; 1 bytes, CRC-32 0x00000002\n",
           "car 'CARS\\car1.car'\n  host name       'CARS/car1.car'\n  file            file id "
           "0x8000000000000000ffffffffffffffff\n",
           "car 'CARS\\car2.car'\n  host name       'CARS/car2.car'\n  file            inode 77\n",
       }) {
    EXPECT_NE(std::string::npos, shown.out.find(line)) << line << "\n" << shown.out;
  }
}

}  // namespace
}  // namespace gridlog::testing
