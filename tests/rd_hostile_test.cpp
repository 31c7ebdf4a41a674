// gridlog-rd on hostile inputs, as a careless or malicious hand would give them: JSON nested
// without end, numbers no double holds, files of a terabyte, outputs that name an input, links
// out of the directory, extraction names that are taken. Each case runs the real command
// in-process and compares the whole directory, the file outside it and every link, before and
// after: only the files the case names may change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "format/event_config_format.h"
#include "format/results_package.h"
#include "testing/columns_setting.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/rd_run.h"
#include "testing/snapshot.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
namespace fmt = event_format;
using Json = nlohmann::ordered_json;

constexpr std::uint64_t oneTebibyte = std::uint64_t{1} << 40;
const std::string oneTebibyteText = std::to_string(oneTebibyte);

// Every entry of the directory's snapshot (testing/snapshot.h) under its own name, as what it
// is: a link that a run replaced by a file shows as that one name changed.
std::map<std::string, std::string> entriesOf(const TempDir& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& [key, bytes] : snapshotOf(dir.path())) {
    const std::string name = key.substr(0, key.size() - 1);
    switch (key.back()) {
      case '@':
        entries[name] = "link to " + textOf(bytes);
        break;
      case '/':
        entries[name] = "directory";
        break;
      case '#':
        entries[name] = "file of " + textOf(bytes) + " bytes";
        break;
      case '|':
        entries[name] = "FIFO";
        break;
      default:
        entries[key] = "file " + textOf(bytes);
    }
  }
  return entries;
}

// A description of the sample event whose track text is the file oval.txt beside it, with
// racePercent and car 1's fourth setup value written as the given JSON text.
std::string descriptionText(const std::string& racePercent = "50", const std::string& setupValue = "4") {
  Json d;
  d["trackName"] = "OVAL";
  d["trackText"] = "oval.txt";
  d["fieldListName"] = "GN.LST";
  d["racePercent"] = 424242;
  for (const char* name : {"temperature", "windDirection", "windSpeed", "cfgValueAt0", "cfgValueAt21", "cfgValueAt25",
                           "cfgValueAt33", "cfgValueAt8", "cfgValueAt37"}) {
    d[name] = 0;
  }
  Json cars = Json::array();
  for (int car = 0; car < 3; ++car) cars.push_back(Json{{"setupValues", {1, 2, 3, car == 1 ? 434343 : 4, 5, 6, 7, 8}}});
  d["cars"] = cars;
  std::string text = d.dump(2);
  text.replace(text.find("424242"), 6, racePercent);
  text.replace(text.find("434343"), 6, setupValue);
  return text;
}

std::string nested(const std::string& open, const std::string& close, std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

Bytes samplePackage() {
  package_format::Package p;
  p.head = {7, 'G', 1, 3, {'a', 'b', 'c'}, "OVAL"};
  const std::string results = "P1 abc 1:02.345\r\n";
  p.results.assign(results.begin(), results.end());
  p.raceCfg = GameDir::sampleRaceCfg();
  const std::string text = "driver 0";
  p.trailer = {0, Bytes(text.begin(), text.end()), 0xC4};
  return package_format::encode(p);
}

void sparse(const TempDir& dir, const std::string& name, std::uint64_t length) {
  dir.write(name, std::string());
  setLength(dir.path() + "/" + name, length);
}

void link(const TempDir& dir, const std::string& target, const std::string& name) {
  fs::path at = fs::path(dir.path()) / name;
  fs::create_directories(at.parent_path());
  makeSymbolicLink(target, dir.path() + "/" + name);
}

struct HostileCase {
  const char* name;
  std::function<void(const TempDir&)> lay;  // the case's own files, beyond the league's
  std::vector<std::string> arguments;
  int expectedStatus;
  std::string expectedMessage;    // on the output or the error stream
  std::set<std::string> changed;  // the only entries that differ afterwards (made or replaced)
  std::function<void(const TempDir&)> check = {};
};

// Each case in a fresh directory with the league's files and a file outside it: the command
// ends as the case says, and only the entries the case names differ afterwards.
void checkEachCase(std::span<const HostileCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("ev.json", descriptionText());
    dir.write("oval.txt", std::string("Oval speedway\r\nLAPS 200\r\n"));
    dir.write("cfg.dat", fmt::encode(GameDir::sampleEvent()));
    dir.write("abcr07g5.res", samplePackage());
    dir.write("outside/victim", std::string("the Race Director's own file"));
    c.lay(dir);
    auto before = entriesOf(dir);

    auto run = runRdTool(c.arguments);
    EXPECT_EQ(c.expectedStatus, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, (run.out + run.err).find(c.expectedMessage)) << run.out << run.err;

    auto after = entriesOf(dir);
    std::set<std::string> names;
    for (const auto& [name, _] : before) names.insert(name);
    for (const auto& [name, _] : after) names.insert(name);
    for (const auto& name : names) {
      bool same = before.count(name) == after.count(name) && (!before.count(name) || before[name] == after[name]);
      if (c.changed.count(name) > 0) {
        EXPECT_FALSE(same) << name << " was not written";
      } else {
        EXPECT_TRUE(same) << name << ": " << before[name] << " -> " << after[name];
      }
    }
    if (c.check) c.check(dir);
  }
}

TEST(RdHostile, EachCaseEndsClearlyAndChangesOnlyItsOutputs) {
  const ColumnsSetting wide(noWrapColumns);  // each message whole on its line
  const auto nothing = [](const TempDir&) {};
  const std::string deep = nested("[", "]", 100000);
  const HostileCase cases[] = {
      // Three crashes: a text nested too deep to be worded, a number no double holds, a
      // package too large to be held.
      {"a description nested 100,000 deep",
       [&](const TempDir& d) { d.write("deep.json", "{\"trackName\": " + deep + "}"); },
       {"event", "make", "deep.json", "-o", "new.dat"},
       2,
       "deep.json: trackName" + repeated("[0]", 31) + ": nested more than 32 levels deep",
       {}},
      {"a description that is 100,000 lists",
       [&](const TempDir& d) { d.write("deep.json", deep); },
       {"event", "make", "deep.json", "-o", "new.dat"},
       2,
       "deep.json: (description)" + repeated("[0]", 32) + ": nested more than 32 levels deep",
       {}},
      {"a description as deep as the bound is worded as a wrong value",
       [&](const TempDir& d) { d.write("deep.json", descriptionText(nested("[", "]", 31))); },
       {"event", "make", "deep.json", "-o", "new.dat"},
       2,
       "deep.json: racePercent: a whole number 0..4294967295, not [[[",
       {}},
      {"racePercent 1e400",
       [](const TempDir& d) { d.write("big.json", descriptionText("1e400")); },
       {"event", "make", "big.json", "-o", "new.dat"},
       2,
       "big.json: racePercent: the number 1e400 is too large",
       {}},
      {"a setup value of -1e400",
       [](const TempDir& d) { d.write("big.json", descriptionText("50", "-1e400")); },
       {"event", "make", "big.json", "-o", "new.dat"},
       2,
       "big.json: cars[1].setupValues[3]: the number -1e400 is too large",
       {}},
      {"a package of a terabyte",
       [](const TempDir& d) { sparse(d, "big.res", oneTebibyte); },
       {"package", "show", "big.res"},
       2,
       "big.res: malformed: it has " + oneTebibyteText + " bytes, more than a package can have (at most " +
           std::to_string(package_format::maxPackageLength) + ")",
       {}},
      {"a package one byte longer than the format's largest",
       [](const TempDir& d) { sparse(d, "big.res", package_format::maxPackageLength + 1); },
       {"package", "show", "big.res", "--json"},
       2,
       "it has " + std::to_string(package_format::maxPackageLength + 1) + " bytes, more than a package can have",
       {}},
      {"a description of a terabyte",
       [](const TempDir& d) { sparse(d, "big.json", oneTebibyte); },
       {"event", "make", "big.json", "-o", "new.dat"},
       2,
       "the event description 'big.json' has " + oneTebibyteText +
           " bytes, more than such a file can have (at most 16777216)",
       {}},
      {"a track text of a terabyte",
       [](const TempDir& d) {
         d.write("big/ev.json", descriptionText());
         sparse(d, "big/oval.txt", oneTebibyte);
       },
       {"event", "make", "big/ev.json", "-o", "new.dat"},
       2,
       "big/ev.json: trackText: at most 32768 bytes, 'big/oval.txt' has " + oneTebibyteText,
       {}},
      {"an event config file of a terabyte",
       [](const TempDir& d) { sparse(d, "big.dat", oneTebibyte); },
       {"package", "show", "abcr07g5.res", "--event", "big.dat"},
       2,
       "the event config file 'big.dat' has " + oneTebibyteText + " bytes, more than such a file can have (at most " +
           std::to_string(fmt::maxCompleteLength) + ")",
       {}},

      // An output that is an input.
      {"event show's track text onto its own input",
       nothing,
       {"event", "show", "cfg.dat", "--track-text-out", "cfg.dat"},
       2,
       "gridlog-rd: cannot write 'cfg.dat': it is 'cfg.dat', a file that this command reads\n",
       {}},
      {"event show's description onto its own input",
       nothing,
       {"event", "show", "cfg.dat", "-o", "./cfg.dat"},
       2,
       "gridlog-rd: cannot write './cfg.dat': it is 'cfg.dat', a file that this command reads\n",
       {}},
      {"event show onto a hard link of its input",
       [](const TempDir& d) { fs::create_hard_link(fs::path(d.path()) / "cfg.dat", fs::path(d.path()) / "same.dat"); },
       {"event", "show", "cfg.dat", "-o", "same.dat"},
       2,
       "gridlog-rd: cannot write 'same.dat': it is 'cfg.dat', a file that this command reads\n",
       {}},
      {"event show's two outputs one file",
       [](const TempDir& d) { d.makeDir("out"); },
       {"event", "show", "cfg.dat", "--track-text-out", "out/text.txt", "-o", "out/../out/text.txt"},
       2,
       "gridlog-rd: cannot write 'out/../out/text.txt': it is also the output of --track-text-out\n",
       {}},
      {"event make onto its description",
       nothing,
       {"event", "make", "ev.json", "-o", "ev.json"},
       2,
       "gridlog-rd: cannot write 'ev.json': it is 'ev.json', a file that this command reads\n",
       {}},
      {"event make onto its track text",
       nothing,
       {"event", "make", "ev.json", "-o", "oval.txt"},
       2,
       "gridlog-rd: cannot write 'oval.txt': it is 'oval.txt', a file that this command reads\n",
       {}},
      // --extract never replaces: a taken name is named and left, the next package goes on.
      {"an extraction name that an earlier extraction took",
       [](const TempDir& d) {
         d.write("out/abcr07g5.stn", std::string("an earlier extraction"));
         d.write("more/xyzq07g5.res", samplePackage());
       },
       {"package", "show", "abcr07g5.res", "more/xyzq07g5.res", "--extract", "out"},
       1,
       "'out/abcr07g5.stn' exists already: it is left as it is, and nothing of 'abcr07g5.res' is extracted",
       {"out/xyzq07g5.stn", "out/xyzq07g5.cfg"}},
      {"an extraction name that is the package itself",
       [](const TempDir& d) { d.write("abcr07g5.stn", samplePackage()); },
       {"package", "show", "abcr07g5.stn", "--extract", "."},
       1,
       "'./abcr07g5.stn' exists already",
       {}},
      {"a taken extraction name beside a malformed package",
       [](const TempDir& d) {
         d.write("out/abcr07g5.stn", std::string("an earlier extraction"));
         d.write("cut.res", std::string("cut"));
       },
       {"package", "show", "abcr07g5.res", "cut.res", "--extract", "out"},
       2,
       "'out/abcr07g5.stn' exists already",
       {}},

      // A race CFG length that no race CFG file has.
      {"--cfg-length -1",
       nothing,
       {"package", "show", "abcr07g5.res", "--cfg-length", "-1"},
       2,
       "--cfg-length: the race CFG file's length in bytes, 56 to 65534, not -1",
       {}},
  };
  checkEachCase(cases);
}

// Links out of the directory and onto an input: never followed, never written through.
TEST(RdHostile, EachLinkCaseEndsClearlyAndChangesOnlyItsOutputs) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  const ColumnsSetting wide(noWrapColumns);  // each message whole on its line
  const HostileCase cases[] = {
      {"event show's track text through a link onto its input",
       [](const TempDir& d) { link(d, "cfg.dat", "text.txt"); },
       {"event", "show", "cfg.dat", "--track-text-out", "text.txt"},
       2,
       "gridlog-rd: cannot write 'text.txt': it is 'cfg.dat', a file that this command reads\n",
       {}},
      {"event make through a link onto its track text",
       [](const TempDir& d) { link(d, "../oval.txt", "pub/cfg.dat"); },
       {"event", "make", "ev.json", "-o", "pub/cfg.dat"},
       2,
       "gridlog-rd: cannot write 'pub/cfg.dat': it is 'oval.txt', a file that this command reads\n",
       {}},

      // Never through a link: the link is replaced by the file, what it points to is left.
      {"event make -o a link out of the directory",
       [](const TempDir& d) { link(d, "../outside/victim", "pub/cfg.dat"); },
       {"event", "make", "ev.json", "-o", "pub/cfg.dat"},
       0,
       "pub/cfg.dat: track OVAL",
       {"pub/cfg.dat"},
       [](const TempDir& d) {
         EXPECT_FALSE(fs::is_symlink(fs::path(d.path()) / "pub/cfg.dat"));
         EXPECT_TRUE(fmt::decode(d.read("pub/cfg.dat")).has_value());
       }},
      {"event show's outputs as links out of the directory",
       [](const TempDir& d) {
         link(d, "../outside/victim", "back/text.txt");
         link(d, "../outside/victim", "back/ev.json");
       },
       {"event", "show", "cfg.dat", "--track-text-out", "back/text.txt", "-o", "back/ev.json"},
       0,
       "",
       {"back/text.txt", "back/ev.json"},
       [](const TempDir& d) {
         EXPECT_EQ(GameDir::sampleEvent().trackText, d.read("back/text.txt"));
         EXPECT_EQ("text.txt", Json::parse(textOf(d.read("back/ev.json")))["trackText"]);
       }},

      {"an extraction name that is a link out of the directory",
       [](const TempDir& d) { link(d, "../outside/victim", "out/abcr07g5.cfg"); },
       {"package", "show", "abcr07g5.res", "--extract", "out"},
       1,
       "'out/abcr07g5.cfg' exists already",
       {}},
      {"an extraction name that is a link to nothing",
       [](const TempDir& d) { link(d, "../outside/new", "out/abcr07g5.stn"); },
       {"package", "show", "abcr07g5.res", "--extract", "out"},
       1,
       "'out/abcr07g5.stn' exists already",
       {}},
  };
  checkEachCase(cases);
}

}  // namespace
}  // namespace gridlog::testing
