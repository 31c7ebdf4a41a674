// The field list: the car file names read with the game's bounded copy, a list the game
// could not have written refused, and the missing list of a wrong division, each way out with
// the track text and race CFG file put back and no car file touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cars/field_list.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

constexpr const char* sessionPrompt = "Gather results for what session ? (q-Qual, r-Race): ";

// One entry: the 32-bit length as stored, then the name bytes as stored.
Bytes entry(std::uint32_t n, const std::string& name) {
  Bytes out;
  appendLe32(out, n);
  out.insert(out.end(), name.begin(), name.end());
  return out;
}
Bytes entry(const std::string& name) { return entry(static_cast<std::uint32_t>(name.size()), name); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

using Names = std::vector<std::string>;

TEST(FieldList, NamesAsTheGameReadsThem) {
  struct Case {
    Names names;
    Bytes list;
    int count = 3;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {{"car0.car", "car1.car", "car2.car"}, GameDir::fieldList({"car0.car", "car1.car", "car2.car"})},
      // extra entries are ignored, however they look
      {{"a.car", "b.car", "c.car"}, join({entry("a.car"), entry("b.car"), entry("c.car"), entry(99, "x")})},
      {{"car0.car", "mixed.car", "x"}, join({entry("CAR0.CAR"), entry("MiXeD.CaR"), entry("X")})},
      // the name ends at its NUL; the next entry still starts n bytes after the name's start
      {{"ab", "next.car", "c"}, join({entry(10, "ab" + nul + "zzzzzzz"), entry("next.car"), entry("c")})},
      {{"abcdefgh.car", "b", "c"}, join({entry("abcdefgh.car"), entry("b"), entry("c")})},        // 12, no NUL
      {{"abcdefgh.car", "b", "c"}, join({entry("abcdefgh.car" + nul), entry("b"), entry("c")})},  // 13 with NUL
      // only the low 16 bits of n count: 0x10005 is 5
      {{"c.car", "d.car", "e.car"}, join({entry(0x10005, "c.car"), entry("d.car"), entry("e.car")})},
      {{}, {}, 0},
      {{}, {0xFF, 0xFF}, 0},
      {{}, {}, -1},
      {{"only.car"}, join({entry("only.car"), entry(500, "")}), 1},
  };
  for (const auto& c : cases) {
    FieldListEntries got = parseFieldList(c.list, c.count);
    EXPECT_EQ("", got.fault);
    EXPECT_EQ(c.names, got.names);
  }
}

// A game directory whose field list holds these bytes.
struct BadList {
  std::string fault;
  Bytes list;
};

std::vector<BadList> badLists() {
  const std::string nul(1, '\0');
  const Bytes two = join({entry("car0.car"), entry("car1.car")});
  return {
      {"it holds 2 entries, the event has 3 cars", two},
      {"it holds 2 entries, the event has 3 cars", join({two, Bytes{13, 0}})},
      {"it holds 0 entries, the event has 3 cars", {}},
      {"entry 3 runs past the end of the file", join({two, entry(12, "car2.car")})},
      {"entry 1 runs past the end of the file", entry(5, "")},
      {"entry 1 has a name of 14 bytes, more than 13", entry("abcdefghij.car")},
      {"entry 1 has a name of 14 bytes, more than 13", entry(0x1000E, "abcdefghij.car")},
      {"entry 2 has a name of 65535 bytes, more than 13", join({entry("car0.car"), entry(0xFFFFFFFF, "x")})},
      {"the name of entry 1 has no end", entry("abcdefghi.car")},
      {"entry 1, '', is not a plain file name", join({entry(0, ""), two})},
      {"entry 1, '', is not a plain file name", join({entry(nul + "car0.car"), two})},
      {"entry 2, '..', is not a plain file name", join({entry("car0.car"), entry(".."), entry("car2.car")})},
      {"entry 3, '.', is not a plain file name", join({two, entry(".")})},
      {"entry 1, '..\\race.cfg', is not a plain file name", join({entry("..\\RACE.CFG"), two})},
      {"entry 1, 'a/b.car', is not a plain file name", join({entry("a/b.car"), two})},
      {"entry 1, 'c:x.car', is not a plain file name", join({entry("C:X.CAR"), two})},
      {"entry 1, 'car?.car', is not a plain file name", join({entry("car\x7f.car"), two})},
      // DOS devices and a name whose end DOS drops: a file of that name in CARS is never opened
      {"entry 2, 'con.car', is not a plain file name", join({entry("car0.car"), entry("CON.CAR"), entry("car2.car")})},
      {"entry 1, 'nul', is not a plain file name", join({entry("nul"), two})},
      {"entry 3, 'aux.lst', is not a plain file name", join({two, entry("aux.lst")})},
      {"entry 2, 'car1.car.', is not a plain file name",
       join({entry("car0.car"), entry("car1.car."), entry("car2.car")})},
      {"entry 1, 'car|.car', is not a plain file name", join({entry("car|.car"), two})},
      {"it names the car file 'car0.car' twice", join({entry("car0.car"), entry("CAR0.CAR"), entry("car2.car")})},
      {"it names the car file 'car1.car' twice", join({two, entry("Car1.car" + nul)})},
  };
}

TEST(FieldList, BadListsAreRefusedWithTheGameFilesPutBack) {
  for (const auto& bad : badLists()) {
    SCOPED_TRACE(bad.fault);
    EXPECT_EQ(bad.fault, parseFieldList(bad.list, 3).fault);

    GameDir g;
    g.write();
    g.dir.write("CARS/GN.LST", bad.list);
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);

    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_EQ(before, g.dir.snapshot());  // track text and race CFG back, no car file touched
    EXPECT_TRUE(t.launcher.launches.empty());
    const std::string& out = t.console.transcript();
    auto prompt = out.rfind(sessionPrompt);
    ASSERT_NE(std::string::npos, prompt);
    EXPECT_EQ("\nThe field list 'CARS\\GN.LST' cannot be used: " + bad.fault + ".\nNo car file was touched.\n",
              out.substr(prompt + std::string(sessionPrompt).size()));
  }
}

TEST(FieldList, ListOf64KilobytesOrMoreIsRefused) {
  // The game reads its list in one read of at most 65,535 bytes: a longer one is no list of
  // its, whatever its first entries say.
  GameDir g;
  g.write();
  Bytes list = GameDir::fieldList(g.carNames);
  list.resize(65536, 0);
  g.dir.write("CARS/GN.LST", list);
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_EQ(before, g.dir.snapshot());
  EXPECT_TRUE(t.launcher.launches.empty());
  EXPECT_NE(std::string::npos,
            t.console.transcript().find("\nThe field list 'CARS\\GN.LST' cannot be used: it has 65536 bytes, more than "
                                        "the 65535 a field list can have.\nNo car file was touched.\n"));
}

TEST(FieldList, EveryTruncationOfAValidListIsRefused) {
  const Bytes list = join({entry("car0.car"), entry(10, std::string("ab\0zzzzzzz", 10)), entry("abcdefgh.car")});
  ASSERT_EQ("", parseFieldList(list, 3).fault);
  for (std::size_t length = 0; length < list.size(); ++length) {
    Bytes cut(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE("", parseFieldList(cut, 3).fault) << length << " bytes";
  }
}

// Forwards to the test console and, the first time a text holding `marker` is written, runs
// `seen` before it: what the game directory looks like when the driver reads the message.
class WatchingConsole final : public Console {
 public:
  WatchingConsole(TestConsole& inner, std::string marker, std::function<void()> seen)
      : inner_(inner), marker_(std::move(marker)), seen_(std::move(seen)) {}
  void clearScreen() override { inner_.clearScreen(); }
  void moveTo(int row, int column) override { inner_.moveTo(row, column); }
  void clearToEndOfRow() override { inner_.clearToEndOfRow(); }
  void write(std::string_view text) override {
    if (seen_ && text.find(marker_) != std::string_view::npos) std::exchange(seen_, {})();
    inner_.write(text);
  }
  std::optional<std::string> readLine() override { return inner_.readLine(); }
  std::optional<int> readKey() override { return inner_.readKey(); }

 private:
  TestConsole& inner_;
  std::string marker_;
  std::function<void()> seen_;
};

TEST(FieldList, WrongDivisionPutsTheGameFilesBackBeforeItsMessages) {
  struct Case {
    const char* what;
    std::function<void(GameDir&)> change;
  };
  const Case cases[] = {
      {"missing", [](GameDir& g) { std::filesystem::remove(g.dir.path() + "/CARS/GN.LST"); }},
      {"read-only", [](GameDir& g) { g.dir.makeReadOnly("CARS/GN.LST"); }},
      {"a directory",
       [](GameDir& g) {
         std::filesystem::remove(g.dir.path() + "/CARS/GN.LST");
         g.dir.makeDir("CARS/GN.LST");
       }},
      {"missing, with no cars",
       [](GameDir& g) {
         g.event.carCount = 0;
         g.event.mandated.clear();
         g.writeEventConfig();
         std::filesystem::remove(g.dir.path() + "/CARS/GN.LST");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.write();
    c.change(g);
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    bool checked = false;
    WatchingConsole watching(t.console, "\nSorry ! ", [&] {
      EXPECT_EQ(before, g.dir.snapshot());
      checked = true;
    });
    Host host{watching, t.sleeper, t.hostQuery, t.launcher};

    EXPECT_EQ(1, runSessionToEnd(host));
    EXPECT_TRUE(checked);
    EXPECT_EQ(before, g.dir.snapshot());
    EXPECT_TRUE(t.launcher.launches.empty());
    const std::string& out = t.console.transcript();
    auto prompt = out.rfind(sessionPrompt);
    ASSERT_NE(std::string::npos, prompt);
    EXPECT_EQ("\nSorry ! You need to use 'GN.LST' LST name with this division\nI can't continue !",
              out.substr(prompt + std::string(sessionPrompt).size()));
  }
}

TEST(FieldList, NoCarsStillNeedsTheListButTouchesNoCar) {
  GameDir g;
  g.event.carCount = 0;
  g.event.mandated.clear();
  g.write();
  g.dir.write("CARS/GN.LST", Bytes{0xFF, 0xFF, 0xFF});  // never read past its start
  auto before = g.dir.snapshot();
  TestHost t;
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    for (std::size_t i = 0; i < g.carNames.size(); ++i) {
      EXPECT_EQ(GameDir::sampleCarFile(static_cast<int>(i)), g.dir.read("CARS/" + g.carNames[i]));
    }
    g.dir.write("ABCR07G5.STN", std::string("results"));
  });
  GameDir::typeNewDriver(t.console);

  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  auto after = g.dir.snapshot();
  after.erase("abcr07g5.res");
  after.erase("ABCR07G5.STN");
  EXPECT_EQ(before, after);
  EXPECT_EQ(1u, t.launcher.launches.size());
}

}  // namespace
}  // namespace gridlog::testing
