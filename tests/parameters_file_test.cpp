// The parameters file lapbook.ini on real files: the offer, the six values shown, the cuts
// of long lines, the save, and a file the tool cannot read or write.
#include "driver/parameters_file.h"

#include <gtest/gtest.h>

#include "results/banner.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

// The expected texts are compared with the output character for character, so the line breaks are
// part of each constant. The first two questions hold none of their own, while the save question
// and both failure messages bring a leading one.
const std::string offerQuestion = "I found existed INI file, do you want to use it (y/n)";
const std::string confirmQuestion = "Are those values OK ? (y/n)";
const std::string saveQuestion = "\nOK ! Should I create/save parameters for future use (y/n)";
const std::string cannotRead = "\nI can't read 'lapbook.ini': its values are not used.\n";
const std::string cannotSave = "\nI can't write 'lapbook.ini': your parameters are not saved.\n";

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// One value per line of the file, in the order of the lines. The defaulted comparison checks all
// six at once, so a value that slipped into a neighbouring field fails the test.
struct Six {
  std::string exeName, runParameters, initials, tracksDir, carsDir, cfgName;
  bool operator==(const Six&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The bars keep empty fields visible,
// so a shift by one line can be recognised.
std::ostream& operator<<(std::ostream& out, const Six& s) {
  return out << '{' << s.exeName << '|' << s.runParameters << '|' << s.initials << '|' << s.tracksDir << '|'
             << s.carsDir << '|' << s.cfgName << '}';
}

Six sixOf(const Parameters& p) {
  // The values are matched to the fields of Six by position. All are strings, so two swapped
  // entries would still compile.
  return {p.exeName.str(),   p.runParameters.str(), p.initials.str(),
          p.tracksDir.str(), p.carsDir.str(),       p.cfgName.str()};
}

// The tool after its banner, in a game directory that holds the given lapbook.ini (if any).
struct ParametersRun {
  // Members are destroyed in reverse order, so the directory outlasts the host and the state that
  // are used with it.
  TempDir dir;
  TestHost t;
  SessionState state;
  std::size_t afterBanner = 0;

  ParametersRun() {
    t.console.strictScript();
    showBanner(t.console);
    afterBanner = t.console.transcript().size();
  }
  // Cuts the banner off by the length noted in the constructor. With nothing written since, the
  // offset equals the transcript's size and the result is an empty string. Later calls return
  // everything since the banner, not just the newest part.
  std::string written() const { return t.console.transcript().substr(afterBanner); }
  // Each character is one key press. The keys are queued first because the offer reads them before
  // it returns.
  void offer(const std::string& keys) {
    t.console.keys(keys);
    offerParametersFile(t.host, state);
  }
};

TEST(ParametersFile, ShowsTheSixValuesWithTheDirectoriesUpperCased) {
  ParametersRun r;
  r.dir.write("lapbook.ini", std::string("Nascar2.exe\r\n-h -f\r\nABC\r\nZephatr\\oval\r\ncars\r\nzepha.cfg\r\n"));
  r.offer("yy");
  EXPECT_EQ(offerQuestion +
                "\nI found: \n"
                "  EXE file name:  Nascar2.exe\n"
                "  run parameters: -h -f\n"
                "  your initials:  ABC\n"
                "  your TRACKS are located in: ZEPHATR\\OVAL\n"
                "  your CARS are located in:   CARS\n"
                "  your config name is:        ZEPHA.CFG\n" +
                confirmQuestion,
            r.written());
  // The question is on row 5 and the heading on row 6, so the six values fill rows 7 to 12 and the
  // second question lands on row 13.
  EXPECT_EQ(offerQuestion, r.t.console.row(5));
  EXPECT_EQ("I found:", r.t.console.row(6));
  EXPECT_EQ(confirmQuestion, r.t.console.row(13));
  // In place: a later save writes the capitals. The other three stay as read.
  EXPECT_EQ((Six{"Nascar2.exe", "-h -f", "ABC", "ZEPHATR\\OVAL", "CARS", "ZEPHA.CFG"}), sixOf(r.state.parameters));
  EXPECT_EQ('y', r.state.answerKey);
}

TEST(ParametersFile, TheAnswersDecideWhetherTheValuesAreTaken) {
  struct Case {
    char answerKey;
    std::string keys;
    bool valuesRead;
  };
  // The last accepted key is kept in the case it was typed. In "xYqY" the x and the q are passed
  // over and each Y answers one question. A 'n' can come from either question, so valuesRead tells
  // a rejected file from a declined one.
  const Case cases[] = {
      {'Y', "xYqY", true},                     // the file's values taken
      {'y', "yy", true},   {'n', "yn", true},  // rejected: read and shown, but the manual entry follows
      {'N', "YN", true},   {'n', "n", false},  // declined: not even read
      {'N', "N", false},
  };
  for (const auto& c : cases) {
    ParametersRun r;
    r.dir.write("LAPBOOK.INI", std::string("game.exe\r\n\r\nabc\r\nTRACKS\r\nCARS\r\nrace.cfg\r\n"));
    r.offer(c.keys);
    EXPECT_EQ(c.answerKey, r.state.answerKey) << c.keys;
    EXPECT_EQ(c.valuesRead ? "game.exe" : "", r.state.parameters.exeName.view()) << c.keys;
    EXPECT_EQ(c.valuesRead, r.written().find("I found: ") != std::string::npos) << c.keys;
    // A key left over would mean that a question was skipped, such as the confirmation after a yes
    // to the offer.
    EXPECT_TRUE(r.t.console.scriptUsedUp()) << c.keys;
  }
}

TEST(ParametersFile, WithoutAFileNothingIsAskedOrWritten) {
  ParametersRun r;
  offerParametersFile(r.t.host, r.state);
  EXPECT_EQ("", r.written());
  EXPECT_EQ('n', r.state.answerKey);
  EXPECT_EQ(0, r.t.console.endOfInputReads());
}

TEST(ParametersFile, LineKFillsFieldKCutToItsCapacity) {
  // 65 + 5 = 70 characters. The distinct ending would show up if the cut came late or the rest of
  // the line spilled into CARS.
  const std::string tracks70 = std::string(65, 'T') + "OVER5";
  struct Case {
    Six expected;
    std::string file;
  };
  // Line ends may be LF, CRLF or a mix, and the last line may have none. The over-long case shows
  // the other limits: 16 characters of the EXE name are cut to 14, the run parameters to 19, the
  // initials from 7 to 5 and the config name from 13 to 12.
  const Case cases[] = {
      {{"game.exe", "-h", "abc", "TRACKS", "CARS", "RACE.CFG"}, "game.exe\n-h\nabc\ntracks\ncars\nrace.cfg\n"},
      {{"game.exe", "-h", "abc", "TRACKS", "CARS", "RACE.CFG"}, "game.exe\r\n-h\nabc\r\ntracks\ncars\r\nrace.cfg"},
      {{"abcdefghij.exe", "", "abc", "T", "C", "R.CFG"}, "abcdefghij.exe\r\n\r\nabc\r\nt\r\nc\r\nr.cfg\r\n"},
      // A 70-character TRACKS line keeps its first 65; CARS still comes from line 5.
      {{"game.exe", "", "abc", std::string(65, 'T'), "CARS", "RACE.CFG"},
       "game.exe\r\n\r\nabc\r\n" + tracks70 + "\r\ncars\r\nrace.cfg\r\n"},
      {{"abcdefghijklmn", "-123456789012345678", "ABCDE", "T", "C", "ABCDEFGH.CFG"},
       "abcdefghijklmnop\r\n-1234567890123456789-more\r\nABCDEFG\r\nt\r\nc\r\nabcdefgh.cfgx\r\n"},
      {{"RACECFG1.CFG", "", "", "", "", "RACECFG1.CFG"},  // 12 characters read back whole
       "RACECFG1.CFG\r\n\r\n\r\n\r\n\r\nracecfg1.cfg\r\n"},
      // Fewer than six lines leave the rest empty; nothing after the sixth is read.
      {{"game.exe", "-h", "", "", "", ""}, "game.exe\r\n-h\r\n"},
      {{"game.exe", "", "", "", "", ""}, "game.exe"},
      {{"", "", "", "", "", ""}, ""},
      {{"1", "2", "3", "4", "5", "6"}, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"},
  };
  for (const auto& c : cases) {
    ParametersRun r;
    r.dir.write("lapbook.ini", c.file);
    r.offer("yy");
    EXPECT_EQ(c.expected, sixOf(r.state.parameters)) << c.file;
  }
}

TEST(ParametersFile, SavingWritesExactlyTheSixLinesWithCrLf) {
  ParametersRun r;
  // The run parameters stay unset. They must still be saved as an empty second line, or each later
  // value would be read back into the field before its own.
  auto& p = r.state.parameters;
  p.exeName = "abcdefghij.exe";
  p.initials = "abc";
  p.tracksDir = "ZEPHATR";
  p.carsDir = "C:\\N2\\CARS";
  p.cfgName = "zepha.cfg";
  // The q is no answer and is passed over without the question being written again, as the single
  // question in the output shows.
  r.t.console.key('q').key('Y');
  saveParametersFile(r.t.host, r.state);
  EXPECT_EQ(saveQuestion, r.written());
  // The config name is saved in small letters as it stands in the state. Capitals come from
  // reading the file, which is why the second run below ends with ZEPHA.CFG.
  EXPECT_EQ("abcdefghij.exe\r\n\r\nabc\r\nZEPHATR\r\nC:\\N2\\CARS\r\nzepha.cfg\r\n", textOf(r.dir.read("lapbook.ini")));

  // Read back, every value lands in its own field.
  ParametersRun again;
  again.dir.write("lapbook.ini", r.dir.read("lapbook.ini"));
  again.offer("yy");
  EXPECT_EQ((Six{"abcdefghij.exe", "", "abc", "ZEPHATR", "C:\\N2\\CARS", "ZEPHA.CFG"}), sixOf(again.state.parameters));
}

TEST(ParametersFile, AcceptedValuesAreSavedWithTheDirectoriesInCapitals) {
  ParametersRun r;
  r.dir.write("LapBook.Ini", std::string("game.exe\n-h\nabc\ntracks\ncars\nrace.cfg\n"));
  r.offer("yy");
  // Queued only now, after the offer has used both of its keys. The save works on the same state,
  // so the capitals made while reading reach the disk.
  r.t.console.key('y');
  saveParametersFile(r.t.host, r.state);
  EXPECT_EQ("game.exe\r\n-h\r\nabc\r\nTRACKS\r\nCARS\r\nRACE.CFG\r\n", textOf(r.dir.read("LapBook.Ini")));
  // The names as they stand on disk (a case-insensitive host finds "lapbook.ini" either way).
  const Tree names = r.dir.snapshot();
  EXPECT_EQ(names.count("LapBook.Ini"), 1U);
  EXPECT_EQ(names.count("lapbook.ini"), 0U) << "the file is rewritten under its own name";
}

TEST(ParametersFile, NoToTheSaveQuestionWritesNothing) {
  for (bool existed : {false, true}) {
    ParametersRun r;
    if (existed) r.dir.write("lapbook.ini", std::string("old\n"));
    r.state.parameters.exeName = "game.exe";
    r.t.console.key('n');
    saveParametersFile(r.t.host, r.state);
    EXPECT_EQ(existed, r.dir.exists("lapbook.ini"));
    // An absent file reads as no bytes here, so the existence check above is what tells it from an
    // empty file.
    EXPECT_EQ(existed ? "old\n" : "", textOf(r.dir.read("lapbook.ini")));
    EXPECT_EQ('n', r.state.answerKey);
  }
}

TEST(ParametersFile, AFileThatCannotBeReadGivesWayToTheManualEntry) {
  ParametersRun r;
  r.dir.makeDir("lapbook.ini");  // exists, but holds no lines
  // One key is enough: after the failed read there are no values to confirm, and the second
  // question is not asked.
  r.offer("y");
  EXPECT_EQ(offerQuestion + cannotRead, r.written());
  EXPECT_EQ('n', r.state.answerKey) << "the driver must enter the parameters";
  EXPECT_EQ((Six{}), sixOf(r.state.parameters));

  r.t.console.key('y');
  saveParametersFile(r.t.host, r.state);
  EXPECT_EQ(offerQuestion + cannotRead + saveQuestion + cannotSave, r.written());
  // The trailing slash asks for a directory, so a plain file written in its place would not pass.
  EXPECT_TRUE(r.dir.exists("lapbook.ini/"));
}

TEST(ParametersFile, AReadOnlyFileIsReadButNotOverwritten) {
  ParametersRun r;
  const std::string kept = "game.exe\r\n\r\nabc\r\ntracks\r\ncars\r\nrace.cfg\r\n";
  r.dir.write("lapbook.ini", kept);
  r.dir.makeReadOnly("lapbook.ini");
  r.offer("yy");
  EXPECT_EQ('y', r.state.answerKey);
  EXPECT_EQ("TRACKS", r.state.parameters.tracksDir.view());
  // Marks where the save's output begins, since written() also returns the text of the offer.
  const std::string beforeSave = r.written();
  r.t.console.key('y');
  saveParametersFile(r.t.host, r.state);
  EXPECT_EQ(saveQuestion + cannotSave, r.written().substr(beforeSave.size()));
  // The state holds TRACKS by now while the file still says tracks, so even a rewrite with the
  // same values would be noticed.
  EXPECT_EQ(kept, textOf(r.dir.read("lapbook.ini")));
}

}  // namespace
}  // namespace gridlog::testing
