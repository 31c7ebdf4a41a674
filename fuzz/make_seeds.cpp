// gridlog_fuzz_seeds DIR: writes valid inputs for every fuzz target into DIR/<target>/, from
// the sample game the targets use, so that each fuzzer starts from files the tool takes whole.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/journal_format.h"
#include "format/results_package.h"
#include "testing/sample_game.h"

namespace fs = std::filesystem;
using gridlog::Bytes;

namespace {

// The directories are made on demand, the corpus root included, and existing ones are no error.
// Binary mode keeps line ends and zero bytes as given, and truncation lets a second run replace a
// seed instead of adding to it.
void writeSeed(const fs::path& root, const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the characters alone, with no closing NUL, so a caller spells out every line end it wants
// in the file.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  namespace samples = gridlog::testing;
  namespace ef = gridlog::event_format;

  // The base of the variants below: each is a copy, so a change to one leaves the others and the
  // encoded sample as they are.
  auto event = samples::sampleEvent();
  Bytes sample = ef::encode(event);
  auto lateModels = event;
  lateModels.raceSettings.setFieldListName("lm.lst");
  // The count and the list of mandated values are changed together, here and for noCars, so that
  // the two agree in the encoded file.
  lateModels.carCount = 2;
  lateModels.mandated.resize(2);
  auto noCars = event;
  noCars.carCount = 0;
  noCars.mandated.clear();
  auto upperTrack = event;
  upperTrack.trackName = "oval";
  std::string longText = "A long oval\r\n";
  while (longText.size() < 4000) longText += "LENGTH 2.5 BANKING 24\r\n";
  upperTrack.trackText = text(longText + "LAPS:  400\r\n");
  for (const auto& [name, e] : std::vector<std::pair<std::string, ef::EventConfig>>{
           {"sample", event}, {"late_models", lateModels}, {"no_cars", noCars}, {"lower_track", upperTrack}}) {
    writeSeed(root, "event_intake", name, ef::encode(e));
    writeSeed(root, "rd_event_config", name, ef::encode(e));
  }
  Bytes trailing = sample;
  trailing.insert(trailing.end(), {'e', 'x', 't', 'r', 'a'});
  writeSeed(root, "rd_event_config", "trailing_bytes", trailing);

  // Builds the input layout of the field_list target: one byte for the car count, then the list.
  // The target takes that byte modulo maxCars + 1, so these small counts come through unchanged.
  auto withCount = [](int count, const Bytes& list) {
    Bytes out{static_cast<std::uint8_t>(count)};
    out.insert(out.end(), list.begin(), list.end());
    return out;
  };
  writeSeed(root, "field_list", "grand_national",
            withCount(3, samples::fieldListBytes({"car0.car", "car1.car", "car2.car"})));
  // Both names need lower-casing, and 12345678.CAR has 12 characters, the longest name the target
  // accepts.
  writeSeed(root, "field_list", "capitals", withCount(2, samples::fieldListBytes({"CAR2.CAR", "12345678.CAR"})));
  // A length of 8 followed by exactly the eight characters of car9.car, so the list ends without a
  // NUL; with the count byte the input is 13 bytes.
  Bytes noNul;
  gridlog::appendLe32(noNul, 8);
  for (char c : std::string("car9.car")) noNul.push_back(static_cast<std::uint8_t>(c));
  writeSeed(root, "field_list", "name_without_nul", withCount(1, noNul));

  for (int i = 0; i < 3; ++i) {
    Bytes input;
    // The mandated values come first, low byte first, because the target splits its input after 16
    // bytes and takes the rest as the car file.
    for (auto v : event.mandated[static_cast<std::size_t>(i)]) gridlog::appendLe16(input, v);
    Bytes car = samples::sampleCarFile(i);
    input.insert(input.end(), car.begin(), car.end());
    writeSeed(root, "car_file", "car" + std::to_string(i), input);
  }

  writeSeed(root, "parameters_file", "dos_lines",
            text("nascar2.exe\r\n-h -f\r\nabc\r\nTRACKS\r\nCARS\r\nrace.cfg\r\n"));
  // The second line is empty and the last has no line end, so this seed covers a blank run
  // parameters field and a file that stops in mid-line.
  writeSeed(root, "parameters_file", "unix_lines_no_end",
            text("game.exe\n\nABCDE\nC:\\NASCAR\\TRACKS\nCARS\nRACE.CFG"));

  gridlog::package_format::Package package;
  package.head.raceNumber = 7;
  package.head.divisionKey = 'g';
  package.head.sessionKind = 1;
  package.head.carCount = 3;
  package.head.initials = {'a', 'b', 'c'};
  package.head.trackName = "OVAL";
  package.results = text("1 abc 200 laps\r\n2 xyz 199 laps\r\n");
  package.raceCfg.resize(120);
  // Each byte holds its own offset, 0 to 119, so a shifted or misplaced copy would show.
  for (std::size_t b = 0; b < package.raceCfg.size(); ++b) package.raceCfg[b] = static_cast<std::uint8_t>(b);
  package.trailer.firstText = text("driver 0");
  package.trailer.byteAt28 = 196;
  writeSeed(root, "rd_results_package", "sample", gridlog::package_format::encode(package));
  package.results.clear();
  package.head.carCount = 0;
  package.trailer = {};
  // The same package is used again: only the results, the car count and the trailer are emptied,
  // while the race CFG bytes and the rest of the head stay.
  writeSeed(root, "rd_results_package", "empty_results_no_cars", gridlog::package_format::encode(package));
  // The Race Directors' description of the sample event, and the sample file to show.
  const std::string description = R"({"trackName": "OVAL", "trackTextInline": "Oval speedway\r\nLAPS 200\r\n",
  "fieldListName": "GN.LST", "racePercent": 50, "temperature": 855, "windDirection": 64, "windSpeed": 150,
  "cfgValueAt0": 286331153, "cfgValueAt21": 0, "cfgValueAt25": 0, "cfgValueAt33": 0, "cfgValueAt8": 0,
  "cfgValueAt37": 0, "cars": [{"setupValues": [1000, 1001, 1002, 1003, 1004, 1005, 1006, 65535]}]})";
  // The leading byte tells the two kinds of input apart: 0 before a JSON description, 1 before an
  // encoded event config file.
  Bytes json{0};
  json.insert(json.end(), description.begin(), description.end());
  writeSeed(root, "rd_event_description", "description", json);
  Bytes shown{1};
  shown.insert(shown.end(), sample.begin(), sample.end());
  writeSeed(root, "rd_event_description", "event_to_show", shown);
  // The journal of a run that died during the game in the sample directory, and the same cut
  // inside its last record.
  namespace jf = gridlog::journal_format;
  jf::Header header;
  // These names match the paths in the records below, which are relative to the game directory.
  header.tracksDir = "TRACKS";
  header.carsDir = "CARS";
  header.cfgName = "race.cfg";
  Bytes journal = jf::encodeOpening(header);
  std::vector<jf::Record> records = {
      jf::ReplacedFile{"tracks\\oval\\oval.txt",
                       "TRACKS/OVAL/OVAL.TXT",
                       true,
                       "TRACKS/OVAL/OVAL.bak",
                       false,
                       "TRACKS/OVAL/OVAL.TXT.new",
                       {},
                       {},
                       ""},
      jf::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, "race.cfg.new", {}, {}, ""}};
  for (int i = 0; i < 3; ++i) {
    Bytes car = samples::sampleCarFile(i);
    jf::Car record{"CARS\\car" + std::to_string(i) + ".car", "CARS/car" + std::to_string(i) + ".car", {}, {}, {}};
    // The end of the range is excluded, so this copies the 32 bytes at offsets 31 to 62, and
    // setupValues must have room for them all.
    std::copy(car.begin() + 31, car.begin() + 63, record.setupValues.begin());
    records.emplace_back(record);
  }
  records.emplace_back(jf::Launch{1, 1});
  records.emplace_back(jf::Package{"abcr07g5.res", "abcr07g5.res", "abcr07g5.res.new"});
  Bytes frames = jf::encodeAppend(records, 1);
  // The opening and the records are encoded apart; the records have to follow the opening in the
  // file.
  journal.insert(journal.end(), frames.begin(), frames.end());
  writeSeed(root, "earlier_journal", "died_during_the_game", journal);
  // Shortens the same buffer by five bytes, so the whole journal has to be written out before
  // this.
  journal.resize(journal.size() - 5);
  writeSeed(root, "earlier_journal", "cut_in_its_last_record", journal);
  return 0;
}
