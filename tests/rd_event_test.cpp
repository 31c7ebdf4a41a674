// gridlog-rd's event commands on real files: descriptions made into event config files and
// shown back, every limit of the format refused by its field, and the driver's tool reading
// what the Race Directors' tool wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "format/briefing_text.h"
#include "format/event_config_format.h"
#include "format/game.h"
#include "rd/latin1.h"
#include "testing/game_dir.h"
#include "testing/rd_run.h"
#include "testing/temp_dir.h"
#include "util/byte_reader.h"

namespace gridlog::testing {
namespace {

using Json = nlohmann::ordered_json;
namespace fmt = event_format;

// The ten race settings a description must give, spelt as their JSON keys. The round trip sets
// them in one loop and EveryRaceSettingIsRequired drops them one at a time, so a new setting has
// to be added here to be covered. windDirection is the only one held to 0..255; the others take 32
// bits.
const char* const settingNames[] = {"racePercent",  "temperature",  "windDirection", "windSpeed",   "cfgValueAt0",
                                    "cfgValueAt21", "cfgValueAt25", "cfgValueAt33",  "cfgValueAt8", "cfgValueAt37"};

// Gives the expected value from the car and its position alone, so a test can work it out again
// instead of storing it. Car 0 carries both ends of the 16-bit range, 65535 and 0, in its first
// two values.
std::uint16_t setupValueFor(std::size_t car, std::size_t k) {
  if (car == 0 && k == 0) return 65535;
  if (car == 0 && k == 1) return 0;
  // Car 1, value 0 gives 8 * 1637 + 11 = 13107. Larger products wrap at 65536: car 39, value 7
  // gives 522214, kept as 63462. As 1637 is odd, two different positions never get the same result
  // from this formula, so swapped values show up.
  return static_cast<std::uint16_t>((car * 8 + k) * 1637 + 11);
}

// Builds the "cars" list with setupValueFor(i, k) as value k of car i; the tests that read the
// values back rely on that same pairing.
Json carsJson(std::size_t count) {
  // Json::array() and not a plain Json, which would be null: a count of 0 must still give the list
  // [] and not a wrong type.
  Json cars = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    Json values = Json::array();
    for (std::size_t k = 0; k < 8; ++k) values.push_back(setupValueFor(i, k));
    cars.push_back(Json{{"setupValues", values}});
  }
  return cars;
}

// A description in the order a Race Director would write it; the track text inline.
Json sampleDescription() {
  // ordered_json keeps the keys as they are inserted, and MakeThenShowRoundTrips compares the
  // dumped text with what `event show` prints. Moving a line here therefore breaks that test,
  // while assigning to an existing key later leaves its place alone.
  Json d;
  d["trackName"] = "OVAL";
  d["trackTextInline"] = "Oval speedway\r\nLAPS 200\r\n";
  d["fieldListName"] = "GN.LST";
  d["racePercent"] = 50;
  d["temperature"] = 855;
  d["windDirection"] = 64;
  d["windSpeed"] = 150;
  // Each of the six values repeats one digit of its own, so a setting that lands in another's
  // place is recognised at once. They read the same in either byte order; racePercent and
  // temperature are the ones that show the order.
  d["cfgValueAt0"] = 0x11111111;
  d["cfgValueAt21"] = 0x22222222;
  d["cfgValueAt25"] = 0x33333333;
  d["cfgValueAt33"] = 0x44444444;
  d["cfgValueAt8"] = 0x55555555;
  d["cfgValueAt37"] = 0x66666666;
  d["cars"] = carsJson(3);
  return d;
}

// Copies by the string's own length, so zero bytes inside survive. A literal with zeros must be
// passed as std::string with its length, or it ends at the first zero.
Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// dump() throws on a string that is not valid UTF-8, so names beyond ASCII must be given as UTF-8
// here. A test that needs broken bytes has to write the file's text itself.
void writeJson(const TempDir& dir, const std::string& relative, const Json& json) { dir.write(relative, json.dump(2)); }

// Bytes below 0x80 stay single and the rest become two UTF-8 bytes: 0xC9 is 110 01001 in the low
// bits and turns into 0xC3 0x89. Each pair is checked in both directions.
TEST(RdLatin1, EveryByteIsTheCharacterOfItsCodePoint) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"LAPS 200\r\n", "LAPS 200\r\n"},
      {std::string("\0", 1), std::string("\0", 1)},
      {"\xC2\x80", "\x80"},
      {"\xC3\x89toile", "\xC9toile"},
      {"\xC3\xBF\xC2\xA0", "\xFF\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.utf8, rd::utf8FromLatin1(c.bytes)) << c.utf8;
    // A refusal comes back as an empty optional; value_or turns it into a text that matches no
    // case, so the failure message says what happened.
    EXPECT_EQ(c.bytes, rd::latin1FromUtf8(c.utf8).value_or("(refused)")) << c.utf8;
  }
  std::string all;
  // The counter is an int because a one-byte counter would wrap to 0 after 255 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(all, rd::latin1FromUtf8(rd::utf8FromLatin1(all)));
}

// The doubled backslashes are C++ spelling: the output for byte 0xC9 is the four characters \xC9.
// In the last case only the escape byte 0x1B is replaced; the "[2J" after it is ordinary text and
// passes unchanged.
TEST(RdLatin1, ReportsShowEveryByteOnTheTerminal) {
  struct Case {
    std::string expected;
    std::string bytes;
  };
  const Case cases[] = {
      {"driver 0", "driver 0"},
      {"\\xC9toile", "\xC9toile"},
      {"a\\\\b", "a\\b"},                                       // a backslash is doubled, so \xNN is never ambiguous
      {"\\x00\\x1B[2J\\x7F", std::string("\0\x1B[2J\x7F", 6)},  // no control byte reaches the terminal
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, rd::printableBytes(c.bytes));
}

// U+0100 is the first character past the one-byte range, so it marks the exact edge. Broken UTF-8
// is refused in the same way, as an empty optional, and not replaced by some other character.
TEST(RdLatin1, CharactersBeyondOneByteNameNoByte) {
  const char* const refused[] = {
      "\xC4\x80",      // U+0100
      "\xE2\x82\xAC",  // the euro sign
      "\xF0\x9F\x8F\x81",
      "\xC3",      // cut short
      "\xC3\x41",  // no continuation byte
      "\x80",      // a lone continuation byte
  };
  for (const char* text : refused) EXPECT_FALSE(rd::latin1FromUtf8(text).has_value()) << text;
}

TEST(RdEventMake, WritesTheKnownBytes) {
  // The tool is given bare names such as ev.json, so these tests count on the TempDir being the
  // current directory for as long as it lives.
  TempDir dir;
  Json d = sampleDescription();
  d["trackName"] = "AB";
  d["trackTextInline"] = "A";
  // One car, a one-character text and a two-character name keep the file short enough to be listed
  // byte by byte. The last value, 0x1234, shows that setup values are stored low byte first, as
  // 0x34 0x12.
  d["cars"] = Json::array({Json{{"setupValues", {1, 2, 3, 4, 5, 6, 7, 0x1234}}}});
  writeJson(dir, "ev.json", d);
  auto run = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
  ASSERT_EQ(0, run.status) << run.err;
  Bytes cfg = dir.read("cfg.dat");
  const Bytes head = {0x01, 0x00, 0x00, 0x00,  // textLength 1
                      0x01, 0x00,              // carCount 1
                      0x02, 'A',  'B',         // the track name, plain
                      0x6B,                    // "A" scrambled as plain + 42
                      1,    0,    2,    0,    3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0x34, 0x12};
  // The head is 4 + 2 + 3 + 1 + 16 = 26 bytes and the race settings are the last 50, so the file
  // has 76. The size is asserted first because the iterators below step over the head.
  ASSERT_EQ(head.size() + 50, cfg.size());
  EXPECT_EQ(head, Bytes(cfg.begin(), cfg.begin() + static_cast<std::ptrdiff_t>(head.size())));
  Bytes settings(cfg.begin() + static_cast<std::ptrdiff_t>(head.size()), cfg.end());
  // The settings block is scrambled like the track text, so 42 is taken off again. The cast makes
  // it wrap modulo 256: a stored 0x29 gives -1, which is 0xFF.
  for (auto& b : settings) b = static_cast<std::uint8_t>(b - 42);
  // The name has 13 bytes of its own, filled with zeros behind the text: 6 characters and 7 zeros
  // here. The length is passed because the literal holds zeros.
  EXPECT_EQ(bytesOf(std::string("GN.LST\0\0\0\0\0\0\0", 13)), Bytes(settings.begin(), settings.begin() + 13));
  // These offsets count inside the event's settings block and differ from the race CFG's:
  // racePercent is at 21 here but at 4 there. The cfgValueAt numbers are race CFG offsets, which
  // is why cfgValueAt0 is found at 13 below.
  EXPECT_EQ(50u, loadLe32(settings.data() + 21));   // racePercent
  EXPECT_EQ(855u, loadLe32(settings.data() + 41));  // temperature
  EXPECT_EQ(64, settings[45]);                      // windDirection
  EXPECT_EQ(150u, loadLe32(settings.data() + 46));  // windSpeed
  EXPECT_EQ(0x11111111u, loadLe32(settings.data() + 13));
  EXPECT_EQ(0x66666666u, loadLe32(settings.data() + 37));
}

// One event for the round trip. The track name is given twice because JSON holds UTF-8 while the
// event file holds one byte per character: "\xC3\x89toile" in the first is "\xC9toile" in the
// second.
struct RoundTripCase {
  const char* name;
  std::string trackNameUtf8;  // as the JSON has it
  std::string trackNameBytes;
  Bytes trackText;
  std::string fieldListName;
  std::size_t cars;
  std::uint32_t value32;  // every 32-bit race setting
  std::uint8_t windDirection;
};

// Counts down from 255 and starts again after 256 bytes, so 512 bytes hold each value twice. The
// zeros among them would cut short a text that was handled as a C string.
Bytes everyByte(std::size_t length) {
  Bytes text(length);
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<std::uint8_t>(255 - i % 256);
  return text;
}

// Goes from description to file, through the decoder, back to a description and to a file again.
// The final byte comparison catches a loss that the checks of single fields would miss.
TEST(RdEvent, MakeThenShowRoundTrips) {
  const RoundTripCase cases[] = {
      {"sample", "OVAL", "OVAL", bytesOf("Oval speedway\r\nLAPS 200\r\n"), "GN.LST", 3, 855, 64},
      {"bytes 0x80..0xFF", "\xC3\x89toile\xC3\xBF", "\xC9toile\xFF", everyByte(512), "gn.lst", 1, 0x80808080, 0x80},
      {"longest text and name", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", everyByte(fmt::maxTextLength), "ABCDEFGH.LST", 2,
       0xFFFFFFFF, 255},
      {"no cars, no text", "A", "A", {}, "x.Lst", 0, 0, 0},
      {"forty cars", "Talladega", "Talladega", bytesOf("LAPS 188\n"), ".lstLIST", 40, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The text lies beside the description, not in the current directory.
    dir.write("events/tracks/track.txt", c.trackText);
    Json d = sampleDescription();
    // The sample's inline text has to go before "trackText" is set, since a description with both
    // is refused.
    d.erase("trackTextInline");
    d["trackName"] = c.trackNameUtf8;
    d["trackText"] = "tracks/track.txt";
    d["fieldListName"] = c.fieldListName;
    // This also puts the 32-bit value into windDirection, where 855 would be refused. The next
    // line must therefore come after the loop, to set the one-byte value.
    for (const char* name : settingNames) d[name] = c.value32;
    d["windDirection"] = c.windDirection;
    d["cars"] = carsJson(c.cars);
    writeJson(dir, "events/ev.json", d);
    // An output's folder is the Race Director's to make: never made for him.
    dir.makeDir("out");
    dir.makeDir("back");

    auto made = runRdTool({"event", "make", "events/ev.json", "-o", "out/cfg.dat"});
    ASSERT_EQ(0, made.status) << made.err;
    Bytes cfg = dir.read("out/cfg.dat");

    // What the driver's tool will read from it.
    auto event = fmt::decode(cfg);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(c.trackNameBytes, event->trackName);
    EXPECT_EQ(c.trackText, event->trackText);
    EXPECT_EQ(static_cast<std::int16_t>(c.cars), event->carCount);
    ASSERT_EQ(c.cars, event->mandated.size());
    for (std::size_t i = 0; i < c.cars; ++i) {
      // Car 0 brings 65535 and 0 through here, so a value read as signed would fail the
      // comparison.
      for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(setupValueFor(i, k), event->mandated[i][k]);
    }
    EXPECT_EQ(c.fieldListName, event->raceSettings.fieldListName());
    EXPECT_EQ(c.value32, event->raceSettings.racePercent());
    EXPECT_EQ(c.value32, event->raceSettings.cfgValueAt37());
    EXPECT_EQ(c.windDirection, event->raceSettings.windDirection());
    // The length worked out from the header alone must be the real file size, with nothing left
    // over. With no cars, no text and the name "A" that is 4 + 2 + 2 + 50 = 58 bytes.
    EXPECT_EQ(cfg.size(), fmt::completeLength(*fmt::parseHeader(cfg)));

    // Shown inline, the description is the one made, the text spelt as Latin-1 characters.
    auto shown = runRdTool({"event", "show", "out/cfg.dat"});
    ASSERT_EQ(0, shown.status) << shown.err;
    Json back = Json::parse(shown.out);
    // The text is compared on its own and then taken out of the shown description, because the one
    // it was made from has a file name under "trackText" in its place.
    EXPECT_EQ(rd::utf8FromLatin1(textOf(c.trackText)), back["trackTextInline"]);
    Json expected = d;
    expected.erase("trackText");
    back.erase("trackTextInline");
    // Comparing the dumps as text checks the order of the fields as well as their values.
    EXPECT_EQ(expected.dump(), back.dump());

    // Both forms of the description make the same file again, byte for byte.
    dir.write("inline.json", shown.out);
    ASSERT_EQ(0, runRdTool({"event", "make", "inline.json", "-o", "again1.dat"}).status);
    EXPECT_EQ(cfg, dir.read("again1.dat"));
    auto toFile =
        runRdTool({"event", "show", "out/cfg.dat", "--track-text-out", "back/text.txt", "-o", "back/ev.json"});
    ASSERT_EQ(0, toFile.status) << toFile.err;
    EXPECT_EQ(c.trackText, dir.read("back/text.txt"));
    // The file name is stored relative to the description's folder, so it is "text.txt" and not
    // "back/text.txt". The make below, which is given back/ev.json, finds the text only because of
    // that.
    EXPECT_EQ("text.txt", Json::parse(textOf(dir.read("back/ev.json")))["trackText"]);
    ASSERT_EQ(0, runRdTool({"event", "make", "back/ev.json", "-o", "again2.dat"}).status);
    EXPECT_EQ(cfg, dir.read("again2.dat"));
  }
}

// `change` spoils one thing in a fresh sample description. `expected` is the start of the message
// from the field's name on, and may stop before the message does.
struct RefusalCase {
  std::string expected;  // the field and the limit the message names
  std::function<void(Json&)> change;
};

TEST(RdEventMake, EveryLimitIsRefusedByItsField) {
  // One character over the limit of 32768. It serves both as inline text and as the contents of
  // long.txt, and the lambdas below hold it by reference, so it must outlive the table.
  const std::string tooLong(fmt::maxTextLength + 1, 'x');
  // Holds 41 cars, one more than the format takes.
  Json forty = carsJson(41);
  const RefusalCase cases[] = {
      {"trackName: missing", [](Json& d) { d.erase("trackName"); }},
      {"trackName: 1 to 14 characters, this one has 0", [](Json& d) { d["trackName"] = ""; }},
      {"trackName: 1 to 14 characters, this one has 15", [](Json& d) { d["trackName"] = "ABCDEFGHIJKLMNO"; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = "..\\OVAL"; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = "TRACKS/OVAL"; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = "C:OVAL"; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = ".."; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = "OV\tAL"; }},
      {"trackName: a plain file name", [](Json& d) { d["trackName"] = std::string("OV\0AL", 5); }},
      {"trackName: only characters U+0000..U+00FF", [](Json& d) { d["trackName"] = "\xC4\x80VAL"; }},
      {"trackName: a text, not 7", [](Json& d) { d["trackName"] = 7; }},
      {"trackText: missing", [](Json& d) { d.erase("trackTextInline"); }},
      {"trackTextInline: give \"trackText\" or \"trackTextInline\", not both",
       [](Json& d) { d["trackText"] = "oval.txt"; }},
      {"trackText: the file", [](Json& d) { d.erase("trackTextInline"), d["trackText"] = "missing.txt"; }},
      {"trackText: at most 32768 bytes", [](Json& d) { d.erase("trackTextInline"), d["trackText"] = "long.txt"; }},
      {"trackTextInline: at most 32768 bytes, this text has 32769", [&](Json& d) { d["trackTextInline"] = tooLong; }},
      {"fieldListName: missing", [](Json& d) { d.erase("fieldListName"); }},
      {"fieldListName: at most 12 characters (a DOS 8.3 name), this one has 13",
       [](Json& d) { d["fieldListName"] = "ABCDEFGHI.LST"; }},
      {"fieldListName: must contain \".lst\"", [](Json& d) { d["fieldListName"] = "GN.TXT"; }},
      {"fieldListName: a plain file name", [](Json& d) { d["fieldListName"] = ""; }},
      {"fieldListName: a plain file name", [](Json& d) { d["fieldListName"] = "..\\GN.LST"; }},
      {"racePercent: a whole number 0..4294967295, not -1", [](Json& d) { d["racePercent"] = -1; }},
      {"racePercent: a whole number 0..4294967295, not 4294967296", [](Json& d) { d["racePercent"] = 4294967296ULL; }},
      {"racePercent: a whole number 0..4294967295, not 50.5", [](Json& d) { d["racePercent"] = 50.5; }},
      {"racePercent: a whole number 0..4294967295, not \"50\"", [](Json& d) { d["racePercent"] = "50"; }},
      {"temperature: a whole number 0..4294967295, not true", [](Json& d) { d["temperature"] = true; }},
      {"windDirection: a whole number 0..255, not 256", [](Json& d) { d["windDirection"] = 256; }},
      {"cfgValueAt37: a whole number 0..4294967295, not -5", [](Json& d) { d["cfgValueAt37"] = -5; }},
      {"cars: missing", [](Json& d) { d.erase("cars"); }},
      {"cars: a list of cars", [](Json& d) { d["cars"] = 3; }},
      {"cars: at most 40 cars, this list has 41", [&](Json& d) { d["cars"] = forty; }},
      {"cars[1]: an object with \"setupValues\"",
       [](Json& d) {
         d["cars"][1] = Json::array({1, 2});
       }},
      {"cars[2].setupValues: missing", [](Json& d) { d["cars"][2].erase("setupValues"); }},
      {"cars[1].setupValues: exactly 8 values, this list has 7", [](Json& d) { d["cars"][1]["setupValues"].erase(7); }},
      {"cars[1].setupValues: exactly 8 values, this list has 9",
       [](Json& d) { d["cars"][1]["setupValues"].push_back(1); }},
      {"cars[0].setupValues[3]: a whole number 0..65535, not 65536",
       [](Json& d) { d["cars"][0]["setupValues"][3] = 65536; }},
      {"cars[2].setupValues[7]: a whole number 0..65535, not -1", [](Json& d) { d["cars"][2]["setupValues"][7] = -1; }},
      {"cars[0].setup: not a field of the event description", [](Json& d) { d["cars"][0]["setup"] = 1; }},
      {"racepercent: not a field of the event description", [](Json& d) { d["racepercent"] = 50; }},
      {"(description): a JSON object", [](Json& d) { d = Json::array(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir dir;
    // Written for each case, though only the "trackText: at most" case points to it. missing.txt
    // is deliberately never written.
    dir.write("long.txt", tooLong);
    Json d = sampleDescription();
    c.change(d);
    writeJson(dir, "ev.json", d);
    auto run = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
    EXPECT_EQ(2, run.status);
    // The "ev.json: " in front ties the match to the start of the message, so the field named
    // first must be the one that was changed.
    EXPECT_NE(std::string::npos, run.err.find("ev.json: " + c.expected)) << run.err;
    EXPECT_TRUE(run.out.empty());
    // A refused description must leave no event file behind, not even a partial one.
    EXPECT_FALSE(dir.exists("cfg.dat"));
  }
}

// Every problem of a description in one pass, in the description's order, none hiding another.
TEST(RdEventMake, ReportsEveryProblemInOnePass) {
  TempDir dir;
  Json d = sampleDescription();
  d["trackName"] = "TRACKS/OVAL";
  // With the inline text still there the complaint would be about giving both forms, and the
  // unreadable file would not be the problem under test.
  d.erase("trackTextInline");
  d["trackText"] = "missing.txt";
  d["windDirection"] = 256;
  d["cfgValueAt8"] = -1;
  d["cars"][0]["setupValues"][3] = 65536;
  d["cars"][0]["setupValues"][5] = "x";
  d["cars"][2]["colour"] = "red";
  // Added last but reported first: unknown names at the top level come before the known fields,
  // which follow in the description's order. An unknown name inside a car, such as cars[2].colour,
  // is reported when that car's turn comes.
  d["racepercent"] = 50;
  writeJson(dir, "ev.json", d);
  auto run = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
  EXPECT_EQ(2, run.status);
  // The whole error output is compared, so an extra, missing or reordered line fails. The reason
  // for the unreadable file comes from missingFileReason() instead of being spelt out here.
  EXPECT_EQ(
      "gridlog-rd: ev.json: racepercent: not a field of the event description\n"
      "gridlog-rd: ev.json: trackName: a plain file name (no \"\\\", \"/\", \":\", any of <>\"|?* or control "
      "characters, not \".\" or \"..\", no dot or blank at its end, not a DOS device such as CON, NUL.CAR or COM1): it "
      "names the track's directory and text file\n"
      "gridlog-rd: ev.json: trackText: the file 'missing.txt' cannot be read: " +
          missingFileReason() +
          "\n"
          "gridlog-rd: ev.json: windDirection: a whole number 0..255, not 256\n"
          "gridlog-rd: ev.json: cfgValueAt8: a whole number 0..4294967295, not -1\n"
          "gridlog-rd: ev.json: cars[0].setupValues[3]: a whole number 0..65535, not 65536\n"
          "gridlog-rd: ev.json: cars[0].setupValues[5]: a whole number 0..65535, not \"x\"\n"
          "gridlog-rd: ev.json: cars[2].colour: not a field of the event description\n",
      run.err);
  EXPECT_FALSE(dir.exists("cfg.dat"));
}

// No setting has a default: leaving out any one of the ten refuses the description by that
// setting's name.
TEST(RdEventMake, EveryRaceSettingIsRequired) {
  for (const char* name : settingNames) {
    TempDir dir;
    Json d = sampleDescription();
    d.erase(name);
    writeJson(dir, "ev.json", d);
    auto run = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
    EXPECT_EQ(2, run.status) << name;
    EXPECT_NE(std::string::npos, run.err.find(std::string(name) + ": missing")) << run.err;
  }
}

TEST(RdEventMake, RefusesWhatIsNoDescription) {
  struct Case {
    std::string expected;
    std::string fileText;  // empty: no file at all
  };
  // In the last case 0xC9 opens a two-byte UTF-8 character, but the "T" after it is no
  // continuation byte. The text goes to the file directly because writeJson could not produce it.
  const Case cases[] = {
      {"the event description 'ev.json' cannot be read", ""},
      {"ev.json is not valid JSON", "{\"trackName\": \"OVAL\","},
      {"ev.json is not valid JSON", "{\"trackName\": \"\xC9TOILE\"}"},  // Latin-1 bytes are no UTF-8
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.fileText.empty()) dir.write("ev.json", c.fileText);
    auto run = runRdTool({"event", "make", "ev.json", "-o", "cfg.dat"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.expected)) << run.err;
    EXPECT_FALSE(dir.exists("cfg.dat"));
  }
}

// Cuts the sample at each length from 0 to one byte short, so every boundary between parts of the
// file is met, the empty file included.
TEST(RdEventShow, RefusesEveryTruncationOfAnEventConfigFile) {
  TempDir dir;
  Bytes cfg = fmt::encode(GameDir::sampleEvent());
  for (std::size_t length = 0; length < cfg.size(); ++length) {
    dir.write("cut.dat", Bytes(cfg.begin(), cfg.begin() + static_cast<std::ptrdiff_t>(length)));
    auto run = runRdTool({"event", "show", "cut.dat"});
    EXPECT_EQ(2, run.status) << length;
    EXPECT_NE(std::string::npos, run.err.find("'cut.dat' is damaged")) << run.err;
  }
  // The uncut file must pass, which proves that the refusals above came from the cut and not from
  // the sample itself.
  dir.write("whole.dat", cfg);
  EXPECT_EQ(0, runRdTool({"event", "show", "whole.dat"}).status);
}

TEST(RdEventShow, NamesTheLimitThatAFileBreaks) {
  struct Case {
    std::string expected;
    std::function<void(fmt::EventConfig&)> change;
  };
  // These files are complete but break a limit, so they must be named by field and not called
  // damaged. "ABCDEFGHI.LST" has 13 characters, which fills the name's 13 bytes and leaves no room
  // for its zero.
  const Case cases[] = {
      {"cars: at most 40 cars, the file names 41",
       [](fmt::EventConfig& e) {
         // The count and the list are separate fields of EventConfig, so both are raised to 41 to
         // keep the file consistent with its own header.
         e.carCount = 41;
         e.mandated.resize(41);
       }},
      {"trackName: 1 to 14 characters, this one has 15", [](fmt::EventConfig& e) { e.trackName = "ABCDEFGHIJKLMNO"; }},
      {"fieldListName: at most 12 characters and a zero within its 13 bytes",
       [](fmt::EventConfig& e) { e.raceSettings.setFieldListName("ABCDEFGHI.LST"); }},
      {"fieldListName: must contain \".lst\"", [](fmt::EventConfig& e) { e.raceSettings.setFieldListName("GN.TXT"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fmt::EventConfig e = GameDir::sampleEvent();
    c.change(e);
    dir.write("bad.dat", fmt::encode(e));
    auto run = runRdTool({"event", "show", "bad.dat"});
    EXPECT_EQ(2, run.status) << c.expected;
    EXPECT_NE(std::string::npos, run.err.find(c.expected)) << run.err;
    // Json::accept is false for an empty text, so this also proves that something was printed in
    // spite of status 2.
    EXPECT_TRUE(Json::accept(run.out));  // still shown, to see what is wrong
  }
}

// Help goes to standard output with status 0; a usage error goes to standard error with status 2,
// the same status as a refused description.
TEST(RdCommandLine, HelpForEverySubcommandAndUsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                {"event", "--help"},
                                                                {"event", "make", "--help"},
                                                                {"event", "show", "--help"},
                                                                {"package", "--help"},
                                                                {"package", "show", "--help"}}) {
    auto run = runRdTool(args);
    EXPECT_EQ(0, run.status) << args.size();
    EXPECT_NE(std::string::npos, run.out.find("Usage: gridlog-rd")) << run.out;
  }
  auto make = runRdTool({"event", "make", "--help"});
  // The option belongs to `event make`, so finding it shows that the help is that of the
  // subcommand and not just the general page.
  EXPECT_NE(std::string::npos, make.out.find("-o,--output"));
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"event"},
                                                                {"event", "make", "ev.json"},
                                                                {"package", "show"},
                                                                {"race"},
                                                                {"package", "show", "x.res", "--cfg-length", "many"}}) {
    auto run = runRdTool(args);
    EXPECT_EQ(2, run.status);
    EXPECT_FALSE(run.err.empty());
  }
}

// The event made by gridlog-rd, run by gridlog in a sample game directory: the track text,
// race CFG file and car files that the game finds are the ones the description gave.
TEST(RdEvent, GridlogRunsTheEventThatGridlogRdMade) {
  GameDir g;
  // Must come before the make below, whose cfg.dat takes the place of the sample event's; written
  // afterwards, the sample's would be the one that gridlog runs.
  g.write();
  Json d = sampleDescription();
  d.erase("trackTextInline");
  d["trackName"] = "oval";  // the game has TRACKS/OVAL: DOS names do not depend on case
  d["trackText"] = "oval-event.txt";
  d["fieldListName"] = "gn.lst";
  d["racePercent"] = 50;
  d["temperature"] = 723;
  d["windDirection"] = 192;
  d["windSpeed"] = 85;
  const std::string text = "League oval\r\nLAPS 180\r\n";
  g.dir.write("rd/oval-event.txt", text);
  writeJson(g.dir, "rd/event.json", d);
  auto made = runRdTool({"event", "make", "rd/event.json", "-o", "cfg.dat"});
  ASSERT_EQ(0, made.status) << made.err;

  TestHost t;
  GameDir::typeNewDriver(t.console);
  // Filled by the callback while the session runs and checked only after it, so these must be
  // declared outside the callback, which holds them by reference.
  Bytes raceCfgInGame;
  std::vector<Bytes> carsInGame;
  Bytes trackTextInGame;
  // The callback takes the game's place: it reads the files at the moment the game would find
  // them, then leaves a results file as the game would. That file shares its base name with the
  // package judged at the end.
  t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
    raceCfgInGame = g.dir.read("race.cfg");
    trackTextInGame = g.dir.read("TRACKS/OVAL/OVAL.TXT");  // the event's copy under the driver's name
    for (const auto& name : g.carNames) carsInGame.push_back(g.dir.read("CARS/" + name));
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  ASSERT_EQ(0, runDriverSession(t)) << t.console.transcript();
  const std::string& screen = t.console.transcript();
  EXPECT_NE(std::string::npos, screen.find("Welcome to 'OVAL' track, where we will compete in a '50 percent' race"));
  // The 180 comes from the "LAPS 180" line of the track text. At 50 percent that makes 90 laps,
  // padded to three places on the screen.
  EXPECT_NE(std::string::npos, screen.find("of '180' laps (which means ' 90' laps)")) << screen;

  EXPECT_EQ(bytesOf(text), trackTextInGame);
  // The sample's race CFG keeps its length of 120 bytes; only the event's settings are written
  // into it. Asserted because fixed offsets are read next.
  ASSERT_EQ(120u, raceCfgInGame.size());
  EXPECT_EQ(50u, loadLe32(raceCfgInGame.data() + 4));
  EXPECT_EQ(bytesOf(std::string("gn\0", 3)), Bytes(raceCfgInGame.begin() + 12, raceCfgInGame.begin() + 15));
  EXPECT_EQ(723u, loadLe32(raceCfgInGame.data() + 45));
  // The wind speed has four bytes from 52 on, and the direction is then written over byte 53. So
  // 85 and 192 come out as 85, 192, 0, 0.
  EXPECT_EQ(85, raceCfgInGame[52]);
  EXPECT_EQ(192, raceCfgInGame[53]);
  ASSERT_EQ(3u, carsInGame.size());
  for (std::size_t i = 0; i < carsInGame.size(); ++i) {
    for (std::size_t k = 0; k < 8; ++k) {
      // The event stores setup values in 16 bits, the car file in 32, four bytes apart. Reading
      // all 32 also proves that the upper half is zero: car 0's first value must be 65535 exactly.
      EXPECT_EQ(setupValueFor(i, k), loadLe32(carsInGame[i].data() + game::carSetupValuesOffset + 4 * k));
    }
  }

  // And the package that came back is clean for that event.
  auto judged = runRdTool({"package", "show", "abcr07g5.res", "--event", "cfg.dat"});
  EXPECT_EQ(0, judged.status) << judged.out << judged.err;
  EXPECT_NE(std::string::npos, judged.out.find("as the event sets it")) << judged.out;
}

}  // namespace
}  // namespace gridlog::testing

namespace gridlog::testing {
namespace {

// `event show --briefing`: the very text the driver's screen shows, from the same function.
TEST(RdEventShow, TheBriefingIsTheDriversOwn) {
  TempDir dir;
  event_format::EventConfig event = GameDir::sampleEvent();
  // The lap count for the briefing is taken from the "LAPS 200" line, so the text has to contain
  // one.
  const std::string text = "Oval\r\nLAPS 200\r\n";
  event.trackText.assign(text.begin(), text.end());
  // In lower case on purpose: the briefing below is expected to name the track in capitals.
  event.trackName = "oval";
  dir.write("cfg.dat", event_format::encode(event));
  auto run = runRdTool({"event", "show", "cfg.dat", "--briefing"});
  EXPECT_EQ(0, run.status) << run.err;
  // The driver's text begins with two line breaks that the tool leaves out, so they are put back
  // before comparing.
  EXPECT_EQ("\n\n" + run.out, briefingFor("OVAL", 200, event.raceSettings).text);
  EXPECT_EQ(0u, run.out.find("Welcome to 'OVAL' track, where we will compete in a '50 percent' race\n"
                             "of '200' laps (which means '100' laps)\n"))
      << run.out;
  // --briefing together with -o is a usage error, even though the event file itself is fine.
  EXPECT_EQ(2, runRdTool({"event", "show", "cfg.dat", "--briefing", "-o", "x.json"}).status);
}

TEST(RdCommandLine, VersionAndUnknownWordsAreNamed) {
  // The option must work at the top and after a command or subcommand, with the same single line
  // as output.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"event", "--version"}, {"package", "show", "--version"}, {"season", "show", "--version"}}) {
    auto run = runRdTool(args);
    EXPECT_EQ(0, run.status) << args.back();
    EXPECT_EQ(std::string("gridlog-rd ") + GRIDLOG_VERSION_TEXT + "\n", run.out);
  }
  struct Case {
    std::string expectedWord;
    std::vector<std::string> arguments;
  };
  // An unknown command is answered with the words allowed at that level, so adding a command
  // changes these texts. For an unknown option only the option itself is looked for in the
  // message.
  const Case cases[] = {
      {"'bogus' is not a command of gridlog-rd (event, journal, package or season)", {"bogus"}},
      {"'list' is not a command of gridlog-rd journal (show)", {"journal", "list"}},
      {"'frob' is not a command of gridlog-rd event (make or show)", {"event", "frob", "x"}},
      {"--bogus", {"package", "show", "--bogus", "x.res"}},
      {"--csvv", {"season", "show", "season.json", "--csvv", "x"}},
  };
  for (const auto& c : cases) {
    auto run = runRdTool(c.arguments);
    EXPECT_EQ(2, run.status) << c.expectedWord;
    EXPECT_NE(std::string::npos, run.err.find(c.expectedWord)) << run.err;
  }
}

}  // namespace
}  // namespace gridlog::testing
