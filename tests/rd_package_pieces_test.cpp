// A season's packages are read in the pieces that judging looks at (the head, the first race
// CFG bytes, the trailer), into a buffer that keeps whatever earlier files left between them.
// Every package here is large enough to be read in pieces, and each must be judged exactly as
// its whole bytes are: the same verdicts, the same details, the same facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/race_cfg_patch.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/package_pieces.h"
#include "rd/season.h"
#include "testing/game_dir.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace fmt = event_format;
namespace pkg = package_format;

constexpr std::size_t resultsLength = 32768;
constexpr std::size_t raceCfgLength = 65000;

pkg::Package largePackage(const fmt::EventConfig& event) {
  pkg::Package p;
  p.head.raceNumber = 1;
  p.head.divisionKey = 'G';
  p.head.sessionKind = 1;
  p.head.carCount = event.carCount;
  p.head.initials = {'a', 'b', 'c'};
  p.head.trackName = event.trackName;
  p.results.resize(resultsLength);
  for (std::size_t b = 0; b < p.results.size(); ++b) p.results[b] = static_cast<std::uint8_t>(b * 7);
  p.raceCfg.resize(raceCfgLength);
  for (std::size_t b = 0; b < p.raceCfg.size(); ++b) p.raceCfg[b] = static_cast<std::uint8_t>(b * 3 + 1);
  patchRaceCfgBytes(p.raceCfg, event.raceSettings);
  p.trailer.firstText = {'d', 'r', 'i', 'v', 'e', 'r'};
  p.trailer.byteAt28 = 9;
  return p;
}

struct Case {
  const char* name;
  Bytes bytes;
};

std::vector<Case> damagedPackages(const fmt::EventConfig& event) {
  const pkg::Package base = largePackage(event);
  const Bytes whole = pkg::encode(base);
  std::vector<Case> cases;
  cases.push_back({"abcr01g5.res", whole});
  {
    pkg::Package p = base;
    p.trailer.verifyFlag = 1;
    cases.push_back({"flagged.res", pkg::encode(p)});
  }
  {
    pkg::Package p = base;
    p.raceCfg[20] ^= 0x55U;  // a byte the event's patch writes
    p.head.carCount = 12;
    cases.push_back({"mismatched.res", pkg::encode(p)});
  }
  cases.push_back({"cut-in-results.res", Bytes(whole.begin(), whole.begin() + 20000)});
  cases.push_back({"cut-in-trailer.res", Bytes(whole.begin(), whole.end() - 1)});
  {
    Bytes b = whole;
    b[b.size() - 10] = 99;  // the trailer's mark
    cases.push_back({"bad-mark.res", b});
  }
  {
    // A car 0 text that reads as a second trailer 4 bytes into the first.
    pkg::Package p = base;
    p.trailer.firstText = {0x00, 0x64, 0x00, 4, 'a', 'b', 'c', 'd'};
    cases.push_back({"ambiguous.res", pkg::encode(p)});
  }
  {
    pkg::Package p = base;
    p.head.trackName = std::string(200, 'T');
    p.trailer.firstText.assign(255, 'x');
    cases.push_back({"long-head-long-text.res", pkg::encode(p)});
  }
  {
    Bytes b = whole;
    storeLe32(&b[9 + event.trackName.size()], 0x7fffffffU);  // R beyond the end
    cases.push_back({"results-beyond-end.res", b});
  }
  {
    pkg::Package p = base;
    p.results.clear();
    cases.push_back({"no-results.res", pkg::encode(p)});
  }
  {
    pkg::Package p = base;
    p.raceCfg.resize(40);  // shorter than the bytes the patch writes, the results carry the length
    p.results.resize(20000);
    cases.push_back({"short-cfg.res", pkg::encode(p)});
  }
  {
    pkg::Package p = base;
    p.head.divisionKey = 'X';
    cases.push_back({"division-x.res", pkg::encode(p)});
  }
  {
    pkg::Package p = base;
    p.head.sessionKind = 5;
    p.head.raceNumber = 7;
    cases.push_back({"session-5.res", pkg::encode(p)});
  }
  cases.push_back({"small.res", Bytes(whole.begin(), whole.begin() + 100)});
  cases.push_back({"head-only.res", Bytes(whole.begin(), whole.begin() + 11)});
  return cases;
}

void expectSameJudgement(const rd::JudgedPackage& whole, const rd::JudgedPackage& pieces) {
  EXPECT_EQ(whole.verdicts, pieces.verdicts);
  EXPECT_EQ(whole.details, pieces.details);
  EXPECT_EQ(whole.race, pieces.race);
  EXPECT_EQ(whole.division, pieces.division);
  EXPECT_EQ(whole.session, pieces.session);
  EXPECT_EQ(whole.initials, pieces.initials);
  EXPECT_EQ(whole.track, pieces.track);
  EXPECT_EQ(whole.carCount, pieces.carCount);
  EXPECT_EQ(whole.verifyFlag, pieces.verifyFlag);
}

TEST(RdPackagePieces, APackageReadInPiecesIsJudgedAsItsWholeBytes) {
  TempDir dir;
  const fmt::EventConfig event = GameDir::sampleEvent();
  dir.write("e1.dat", fmt::encode(event));
  dir.write("season.json", std::string(R"({"league": "L", "season": "1998",
    "races": [{"race": 1, "name": "Oval", "event": "e1.dat", "sessions": ["q", "r"]}],
    "drivers": [{"initials": "abc", "name": "Ann", "division": "g"}]})"));
  const auto cases = damagedPackages(event);
  for (const auto& c : cases) dir.write(c.name, c.bytes);
  auto reading = rd::readSeasonFile(dir.path() + "/season.json");
  ASSERT_TRUE(reading.season.has_value());

  // A file read whole before (as one that may be a copy is) leaves its bytes in the buffer:
  // bytes that look like trailers and heads everywhere, which no later judgement may see.
  Bytes junk(120000);
  for (std::size_t b = 0; b < junk.size(); ++b) junk[b] = (b % 4 == 1) ? 0x64 : static_cast<std::uint8_t>(b % 7);
  dir.write("junk.bin", junk);
  Bytes buffer;
  whole_files::readFileInto(dir.path() + "/junk.bin", pkg::maxPackageLength, buffer);

  for (std::optional<std::size_t> split : {std::optional<std::size_t>(), std::optional<std::size_t>(raceCfgLength),
                                           std::optional<std::size_t>(raceCfgLength - 300)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (split ? " split " + std::to_string(*split) : " split searched"));
      const std::string path = dir.path() + "/" + c.name;
      auto pieces = rd::readPackagePieces(path, buffer);
      ASSERT_EQ(whole_files::FileRead::Outcome::read, pieces.outcome);
      ASSERT_EQ(c.bytes.size(), pieces.bytes.size());
      auto whole = rd::judgePackage(*reading.season, c.name, c.bytes, split);
      expectSameJudgement(whole, rd::judgePackage(*reading.season, c.name, pieces.bytes, split));
    }
  }
  // The large packages were read in pieces (their results copies never were), and the planted
  // cases cover what they are for.
  auto clean = rd::readPackagePieces(dir.path() + "/abcr01g5.res", buffer);
  EXPECT_FALSE(std::equal(clean.bytes.begin(), clean.bytes.end(), cases.front().bytes.begin()));
  auto verdictOf = [&](std::size_t i) {
    auto judged = rd::judgePackage(*reading.season, cases[i].name, cases[i].bytes, std::nullopt);
    return std::string(judged.verdicts.empty() ? "clean" : rd::verdictName(judged.verdicts.front()));
  };
  EXPECT_EQ("clean", verdictOf(0));
  EXPECT_EQ("flagged", verdictOf(1));
  EXPECT_EQ("mismatched", verdictOf(2));
  EXPECT_EQ("malformed", verdictOf(3));
  EXPECT_EQ("malformed", verdictOf(4));
  EXPECT_EQ("ambiguous", verdictOf(6));
}

// The reader's own edges: a file that is gone, a folder, and one longer than any package.
TEST(RdPackagePieces, WhatCannotBeReadIsSaidAsAWholeReadSaysIt) {
  TempDir dir;
  dir.makeDir("folder.res");
  Bytes buffer;
  for (const char* name : {"missing.res", "folder.res"}) {
    auto pieces = rd::readPackagePieces(dir.path() + "/" + name, buffer);
    auto whole = whole_files::readFile(dir.path() + "/" + name, pkg::maxPackageLength);
    EXPECT_EQ(whole.outcome, pieces.outcome) << name;
    EXPECT_EQ(whole.reason, pieces.reason) << name;
    EXPECT_FALSE(pieces.reason.empty()) << name;
  }
}

}  // namespace
}  // namespace gridlog::testing
