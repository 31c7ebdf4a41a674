// Every output of gridlog-rd through its one writer, on real files: a missing folder, a folder
// at the name, a link at the name, links at the temporary names, two outputs at one name and
// an output onto an input, for each command that writes. Each ends either with exit status 2
// and nothing written (the tree exactly as before), or with the output whole at its name as a
// file of its own and no link followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/results_package.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/rd_run.h"
#include "testing/temp_dir.h"
#include "util/numbered_names.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

const std::string victim = "outside/victim";
const std::string victimText = "the Race Director's own file";

// The league's files every command reads: an event description with its track text, the event
// config file, a season of one race with one package.
void layLeague(const TempDir& dir) {
  dir.write("ev.json", std::string(R"({"trackName": "OVAL", "trackText": "oval.txt", "fieldListName": "GN.LST",
    "racePercent": 50, "temperature": 700, "windDirection": 0, "windSpeed": 50, "cfgValueAt0": 0,
    "cfgValueAt8": 0, "cfgValueAt21": 0, "cfgValueAt25": 0, "cfgValueAt33": 0, "cfgValueAt37": 0,
    "cars": [{"setupValues": [1, 2, 3, 4, 5, 6, 7, 8]}]})"));
  dir.write("oval.txt", std::string("Oval speedway\r\nLAPS 200\r\n"));
  dir.write("cfg.dat", event_format::encode(GameDir::sampleEvent()));
  dir.write("season.json", std::string(R"({"league": "L", "season": "1998", "drivers": [],
    "races": [{"race": 1, "name": "Oval", "event": "cfg.dat"}]})"));
  package_format::Package p;
  p.head = {1, 'G', 1, 1, {'a', 'b', 'c'}, "OVAL"};
  const std::string results = "P1 abc 1:02.345\r\n";
  p.results.assign(results.begin(), results.end());
  p.raceCfg = GameDir::sampleRaceCfg();
  p.trailer = {0, Bytes{'d'}, 0xC4};
  dir.write("abcr01g1.res", package_format::encode(p));
  dir.write(victim, victimText);
  dir.makeDir("out");
  dir.makeDir("folder");
}

void link(const TempDir& dir, const std::string& target, const std::string& name) {
  makeSymbolicLink(target, dir.path() + "/" + name);
}

// A command that writes, with the option whose file the case names, another of its outputs
// for two outputs at one name, and the inputs it reads.
struct Command {
  std::string name;
  std::vector<std::string> arguments;  // before the output option
  std::string option;
  std::string otherOption;  // empty: the command has one output
  // Each input's name, and the name the refusal gives it (the packages as found under DIR).
  std::vector<std::pair<std::string, std::string>> inputs;
};

const std::vector<std::pair<std::string, std::string>> seasonInputs = {
    {"season.json", "season.json"}, {"cfg.dat", "cfg.dat"}, {"abcr01g1.res", "./abcr01g1.res"}};

const Command commands[] = {
    {"event make -o", {"event", "make", "ev.json"}, "-o", "", {{"ev.json", "ev.json"}, {"oval.txt", "oval.txt"}}},
    {"event show -o", {"event", "show", "cfg.dat"}, "-o", "--track-text-out", {{"cfg.dat", "cfg.dat"}}},
    {"event show --track-text-out", {"event", "show", "cfg.dat"}, "--track-text-out", "-o", {{"cfg.dat", "cfg.dat"}}},
    {"season show --csv", {"season", "show", "season.json"}, "--csv", "--json", seasonInputs},
    {"season show --json", {"season", "show", "season.json"}, "--json", "--html", seasonInputs},
    {"season show --html", {"season", "show", "season.json"}, "--html", "--csv", seasonInputs},
};

RdRun runWith(const Command& c, const std::string& target, const std::string& other = "") {
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back(c.option);
  arguments.push_back(target);
  if (!other.empty()) {
    arguments.push_back(c.otherOption);
    arguments.push_back(other);
  }
  return runRdTool(arguments);
}

enum class Ends { refused, written };

struct WriteCase {
  std::string name;
  Ends ends;
  std::string target;
  std::string reason;  // of a refusal
  std::function<void(const TempDir&, const std::string& target)> lay = [](const TempDir&, const std::string&) {};
};

// Each command's output at each case's target: refused with the tree as it was, or written
// whole as a file of its own, the output it writes where nothing stood.
void checkWrittenWholeOrNotAtAll(const std::vector<WriteCase>& cases) {
  for (const auto& c : commands) {
    // The output where nothing stood: what every written case must hold.
    Bytes expected;
    int expectedStatus = 0;
    {
      TempDir dir;
      layLeague(dir);
      auto run = runWith(c, "out/fresh");
      ASSERT_NE(2, run.status) << c.name << run.err;
      EXPECT_NE(std::string::npos, run.err.find("gridlog-rd: wrote out/fresh\n")) << c.name << run.err;
      expected = dir.read("out/fresh");
      expectedStatus = run.status;
      ASSERT_FALSE(expected.empty());
    }
    for (const auto& k : cases) {
      SCOPED_TRACE(c.name + ", " + k.name);
      TempDir dir;
      layLeague(dir);
      // The links stand in out/ and lead back out of it.
      k.lay(dir, k.target);
      auto before = dir.snapshot();
      auto run = runWith(c, k.target);
      auto after = dir.snapshot();
      EXPECT_EQ(victimText, textOf(dir.read(victim)));
      EXPECT_FALSE(dir.exists("outside/new"));
      if (k.ends == Ends::refused) {
        EXPECT_EQ(2, run.status);
        EXPECT_NE(std::string::npos, run.err.find("gridlog-rd: cannot write '" + k.target + "': " + k.reason + "\n"))
            << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("wrote")) << run.err;
        EXPECT_EQ("", treeDifference(before, after));
        continue;
      }
      EXPECT_EQ(expectedStatus, run.status) << run.err;
      EXPECT_NE(std::string::npos, run.err.find("gridlog-rd: wrote " + k.target + "\n")) << run.err;
      EXPECT_FALSE(fs::is_symlink(fs::path(dir.path()) / k.target));
      EXPECT_EQ(expected, dir.read(k.target));
      // Nothing else changed: every link at a temporary name as it stood, none left beside.
      // (The name held a link before: a link's entry ends in "@".)
      for (auto* tree : {&before, &after}) {
        tree->erase(k.target);
        tree->erase(k.target + "@");
      }
      EXPECT_EQ("", treeDifference(before, after));
    }
  }
}

TEST(RdOutputs, EachOutputIsWrittenWholeOrNotAtAll) {
  checkWrittenWholeOrNotAtAll({
      {"a missing folder", Ends::refused, "nowhere/out", "its folder 'nowhere' does not exist"},
      {"a folder under a missing one", Ends::refused, "out/no/where/x", "its folder 'out/no/where' does not exist"},
      {"a file as the folder", Ends::refused, "oval.txt/x", "its folder 'oval.txt' does not exist"},
      {"a folder at the name", Ends::refused, "folder", "it is a folder"},
      {"a name ending in /", Ends::refused, "out/", "it is a folder"},
  });
}

TEST(RdOutputs, AnOutputAtALinkIsWrittenWholeOrNotAtAll) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  checkWrittenWholeOrNotAtAll({
      {"a link at the name", Ends::written, "out/target", "",
       [](const TempDir& d, const std::string& t) { link(d, "../" + victim, t); }},
      {"a link that leads nowhere at the name", Ends::written, "out/target", "",
       [](const TempDir& d, const std::string& t) { link(d, "../outside/new", t); }},
      {"links at the first ten temporary names", Ends::written, "out/target", "",
       [](const TempDir& d, const std::string& t) {
         for (int i = 0; i < 10; ++i) link(d, "../" + victim, temporaryNameFor(t, i));
       }},
      {"a link at every temporary name", Ends::refused, "out/target", "File exists",
       [](const TempDir& d, const std::string& t) {
         for (int i = 0; i < numberedNamesPerFile; ++i) {
           link(d, "../" + victim, temporaryNameFor(t, i));
         }
       }},
  });
}

struct OntoCase {
  std::string name;
  std::string target;
  std::string other;  // the second output, when the case has one
  std::string reason;
  std::function<void(const TempDir&)> lay = [](const TempDir&) {};
};

enum class Links { without, only };

// The cases of an output onto one of the command's inputs, or onto its other output: by name,
// by another spelling, by a hard link, and (Links::only) through a symbolic link.
std::vector<OntoCase> ontoCases(const Command& c, Links links) {
  std::vector<OntoCase> cases;
  for (const auto& [input, shown] : c.inputs) {
    const std::string reads = "it is '" + shown + "', a file that this command reads";
    if (links == Links::only) {
      cases.push_back({"through a link onto " + input, "out/link", "", reads,
                       [in = input](const TempDir& d) { link(d, "../" + in, "out/link"); }});
      continue;
    }
    cases.push_back({"onto " + input, input, "", reads});
    cases.push_back({"onto ./" + input, "./" + input, "", reads});
    cases.push_back({"onto a hard link of " + input, "out/hard", "", reads, [in = input](const TempDir& d) {
                       fs::create_hard_link(fs::path(d.path()) / in, fs::path(d.path()) / "out/hard");
                     }});
  }
  if (!c.otherOption.empty()) {
    const std::string twice = "it is also the output of " + c.otherOption;
    if (links == Links::only) {
      cases.push_back({"two outputs at one place through a linked folder", "out/same", "linked/same", twice,
                       [](const TempDir& d) { link(d, "out", "linked"); }});
    } else {
      cases.push_back({"two outputs at one name", "out/same", "out/same", twice});
      cases.push_back({"two outputs at one place", "out/same", "out/../out/same", twice});
    }
  }
  return cases;
}

void checkRefusedBeforeAnythingIsWritten(Links links) {
  for (const auto& c : commands) {
    for (const auto& k : ontoCases(c, links)) {
      SCOPED_TRACE(c.name + ", " + k.name);
      TempDir dir;
      layLeague(dir);
      k.lay(dir);
      auto before = dir.snapshot();
      auto run = runWith(c, k.target, k.other);
      EXPECT_EQ(2, run.status);
      // Of two outputs at one name, the one the command writes later is named.
      const bool named =
          run.err.find("gridlog-rd: cannot write '" + k.target + "': " + k.reason + "\n") != std::string::npos ||
          (!k.other.empty() && run.err.find("gridlog-rd: cannot write '" + k.other + "': it is also the output of " +
                                            c.option + "\n") != std::string::npos);
      EXPECT_TRUE(named) << run.err;
      EXPECT_EQ("", treeDifference(before, dir.snapshot()));
    }
  }
}

TEST(RdOutputs, AnOutputOntoAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  checkRefusedBeforeAnythingIsWritten(Links::without);
}

TEST(RdOutputs, AnOutputThroughALinkOntoAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  checkRefusedBeforeAnythingIsWritten(Links::only);
}

}  // namespace
}  // namespace gridlog::testing
