#include "limits_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver/session_driver.h"
#include "format/journal_format.h"
#include "testing/test_host.h"
#include "util/byte_reader.h"
#include "util/run_end.h"

namespace gridlog::bench {
namespace {

const std::string resultsHostName = "ABCR07G5.STN";
const std::string packageHostName = "abcr07g5.res";
constexpr std::size_t carFileLength = 100;
constexpr std::size_t packageFixedLength = 18;         // 18 + n + R + C + L, as results_package.h has it
constexpr std::size_t packageOpeningFixedLength = 13;  // the head without the track name, and R
constexpr std::size_t car0FirstTextLength = 8;         // "driver 0"

std::vector<std::uint8_t> limitsTrackText() {
  std::string text = "Oval speedway\r\nLAPS 200\r\nLENGTH 1.5\r\n";
  while (text.size() < trackTextLength) text += "The track's notes, one line after the other.\r\n";
  text.resize(trackTextLength);
  return {text.begin(), text.end()};
}

std::string carName(int index, CarNames names) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), names == CarNames::upperCase ? "CAR%02d.CAR" : "car%02d.car", index);
  return name.data();
}

// The floor stops at once when an operation fails: a floor that skipped its work would look fast.
int must(int result, const char* what) {
  if (result < 0) {
    std::perror(what);
    std::abort();
  }
  return result;
}

void mustTransfer(ssize_t done, std::size_t wanted, const char* what) {
  if (done < 0 || static_cast<std::size_t>(done) != wanted) {
    std::perror(what);
    std::abort();
  }
}

int openRead(const char* path) { return must(::open(path, O_RDONLY | O_CLOEXEC), path); }
int openWrite(const char* path) { return must(::open(path, O_RDWR | O_CLOEXEC), path); }
int create(const char* path) { return must(::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), path); }
// A file the tool writes as a whole goes to a new file beside its name first, never through a
// link; it then takes the name by a rename.
int createNew(const char* path) {
  return must(::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666), path);
}
void replaceWith(const char* from, const char* to) { must(::rename(from, to), from); }

std::size_t lengthOf(int fd) {
  struct stat st {};
  must(::fstat(fd, &st), "fstat");
  return static_cast<std::size_t>(st.st_size);
}

void readExactly(int fd, std::uint8_t* into, std::size_t n) { mustTransfer(::read(fd, into, n), n, "read"); }
void writeExactly(int fd, const std::uint8_t* from, std::size_t n) { mustTransfer(::write(fd, from, n), n, "write"); }
void seekTo(int fd, off_t offset) { must(static_cast<int>(::lseek(fd, offset, SEEK_SET)), "lseek"); }
void renameNoReplace(const char* from, const char* to) {
  must(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE), from);
}
bool present(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

// The floor's buffer: one, big enough for the largest file.
std::array<std::uint8_t, 65536> buffer;

void syncDirectory(const char* path) {
  int fd = must(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC), path);
  must(::fsync(fd), "fsync");
  ::close(fd);
}

// The journal's writes and fsyncs: a session that survives a run that dies cannot do without
// them, so the floor makes them as the tool does (records of the sizes the tool writes).
class FloorJournal {
 public:
  void begin() {
    fd_ = createNew("gridlog.jnl");
    journal_format::Header header;
    header.tracksDir = "TRACKS";
    header.carsDir = "CARS";
    header.cfgName = "race.cfg";
    header.path = std::filesystem::current_path().string();
    append(journal_format::encodeOpening(header).size());
    syncDirectory(".");
  }
  // The file's record, then (after its copy is written) the copy's, each append twice over.
  void replacedFile(const char* dosName, const char* host, const char* backup) {
    const std::string temporary = std::string(host) + ".new";
    append(encoded({journal_format::ReplacedFile{dosName, host, true, backup, false, temporary, {}, {}, ""}}));
    append(encoded({journal_format::CopyMade{host, 0, {}, 0}}));
  }
  void cars(const std::vector<std::string>& paths) {
    std::vector<journal_format::Record> records;
    for (const auto& path : paths) records.emplace_back(journal_format::Car{path, path, {}, {}, {}});
    append(encoded(records));
  }
  void package(const std::string& host) { append(encoded({journal_format::Package{host, host, host + ".new"}})); }
  void packageDone(const std::string& host) { append(encoded({journal_format::PackageDone{host}})); }
  void end() {
    ::close(fd_);
    must(::unlink("gridlog.jnl"), "unlink");
    syncDirectory(".");
  }

 private:
  static std::size_t encoded(const std::vector<journal_format::Record>& records) {
    return journal_format::encodeAppend(records, 1).size();
  }
  void append(std::size_t bytes) {
    writeExactly(fd_, buffer.data(), bytes);
    must(::fsync(fd_), "fsync");
  }
  int fd_ = -1;
};

}  // namespace

void typeNewDriver(testing::TestConsole& console) {
  console.line("game.exe").line("").line("abc").line("TRACKS").line("CARS").line("race.cfg").key('n');
  console.line("7").keys("Gr");
}

void saveResultsAsTheGame() {
  static const std::vector<std::uint8_t> results = [] {
    std::vector<std::uint8_t> bytes(resultsLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return bytes;
  }();
  int fd = create(resultsHostName.c_str());
  writeExactly(fd, results.data(), results.size());
  ::close(fd);
}

LimitsSession::LimitsSession(CarNames names) {
  event_.trackName = "OVAL";
  event_.trackText = limitsTrackText();
  event_.carCount = fieldCars;
  for (int i = 0; i < fieldCars; ++i) {
    event_format::MandatedSet set{};
    for (std::size_t k = 0; k < set.size(); ++k)
      set[k] = static_cast<std::uint16_t>(1000 + 10 * i + static_cast<int>(k));
    event_.mandated.push_back(set);
    carNames_.push_back(carName(i, names));
  }
  RaceSettings& s = event_.raceSettings;
  s.setFieldListName("GN.LST");
  s.setU32At(RaceSettings::racePercentAt, 50);
  s.setU32At(RaceSettings::temperatureAt, 855);
  s.setWindDirection(64);
  s.setU32At(RaceSettings::windSpeedAt, 150);

  dir_.write("game.exe", std::string());
  dir_.write("cfg.dat", event_format::encode(event_));
  std::vector<std::uint8_t> cfg(raceCfgLength);
  for (std::size_t b = 0; b < cfg.size(); ++b) cfg[b] = static_cast<std::uint8_t>(b);
  dir_.write("race.cfg", cfg);
  dir_.write("TRACKS/OVAL/OVAL.TXT", std::string("The game's own oval\r\nLAPS 500\r\n"));
  Bytes list;
  for (int i = 0; i < fieldCars; ++i) {
    const std::string& name = carNames_[static_cast<std::size_t>(i)];
    appendLe32(list, static_cast<std::uint32_t>(name.size() + 1));
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
    std::vector<std::uint8_t> car(carFileLength);
    for (std::size_t b = 0; b < car.size(); ++b)
      car[b] = static_cast<std::uint8_t>(b * 7 + static_cast<std::size_t>(i));
    std::string text = "driver " + std::to_string(i % 10);  // car 0's is "driver 0", 8 bytes
    storeLe32(car.data() + 63, static_cast<std::uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), car.begin() + 67);
    dir_.write("CARS/" + name, car);
  }
  dir_.write("CARS/GN.LST", list);
  before_ = dir_.snapshot();
}

int LimitsSession::runTool(std::size_t* transcript_B) {
  testing::TestHost t;
  typeNewDriver(t.console);
  t.launcher.play([](const std::string&, const std::vector<std::string>&) { saveResultsAsTheGame(); });
  SessionState state = stateForArguments({"gridlog"});
  int status = 0;
  try {
    status = runSession(t.host, state);
  } catch (const RunEnd& end) {
    status = end.status;
  }
  if (transcript_B != nullptr) *transcript_B = t.console.transcript().capacity();
  return status;
}

void LimitsSession::runFloor() {
  // The dialogue: no parameters file, the executable, the event config file.
  present("lapbook.ini");
  present("game.exe");
  present("cfg.dat");

  // The check before any game file changes: the event's header, track name and race settings,
  // the track's directory, the race CFG file's length.
  const std::size_t nameLength = event_.trackName.size();
  int event = openRead("cfg.dat");
  lengthOf(event);
  readExactly(event, buffer.data(), 7);
  readExactly(event, buffer.data(), nameLength);
  seekTo(event, static_cast<off_t>(7 + nameLength + trackTextLength + 16 * fieldCars));
  readExactly(event, buffer.data(), 50);
  ::close(event);
  present("TRACKS/OVAL");
  int cfg = openRead("race.cfg");
  lengthOf(cfg);
  ::close(cfg);

  // The event intake: one forward pass over the event config file.
  event = openRead("cfg.dat");
  readExactly(event, buffer.data(), 7);
  readExactly(event, buffer.data(), nameLength);
  FloorJournal journal;
  journal.begin();
  journal.replacedFile("tracks\\oval\\oval.txt", "TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/OVAL.bak");
  renameNoReplace("TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/OVAL.bak");
  syncDirectory("TRACKS/OVAL");
  int text = createNew("TRACKS/OVAL/OVAL.TXT.new");
  readExactly(event, buffer.data(), trackTextLength);
  writeExactly(text, buffer.data(), trackTextLength);
  ::close(text);
  renameNoReplace("TRACKS/OVAL/OVAL.TXT.new", "TRACKS/OVAL/OVAL.TXT");
  for (int i = 0; i < fieldCars; ++i) readExactly(event, buffer.data(), 16);
  readExactly(event, buffer.data(), 50);
  cfg = openWrite("race.cfg");
  std::size_t cfgLength = lengthOf(cfg);
  readExactly(cfg, buffer.data(), cfgLength);
  ::close(cfg);
  journal.replacedFile("race.cfg", "race.cfg", "race.bak");
  renameNoReplace("race.cfg", "race.bak");
  syncDirectory(".");
  cfg = createNew("race.cfg.new");
  writeExactly(cfg, buffer.data(), cfgLength);
  ::close(cfg);
  renameNoReplace("race.cfg.new", "race.cfg");
  ::close(event);

  // The field list and the car files' setup values.
  int list = openWrite("CARS/GN.LST");
  readExactly(list, buffer.data(), lengthOf(list));
  ::close(list);
  std::vector<std::string> cars;
  for (const auto& name : carNames_) cars.push_back("CARS/" + name);
  // Each car's 32 bytes of setup values are kept, as the tool keeps them, for the restore.
  std::array<std::array<std::uint8_t, 32>, fieldCars> kept{};
  std::array<std::uint8_t, 32> mandated{};
  // The whole field is read first, written down in the journal in one append, then written.
  std::vector<int> open;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    int fd = openWrite(cars[i].c_str());
    lengthOf(fd);
    seekTo(fd, 28);
    readExactly(fd, buffer.data(), 39);
    std::copy_n(buffer.data() + 3, kept[i].size(), kept[i].begin());
    open.push_back(fd);
  }
  journal.cars(cars);
  // Each car's values on the disk before the game, as the tool makes them.
  for (int fd : open) {
    seekTo(fd, 31);
    writeExactly(fd, mandated.data(), mandated.size());
    must(::fdatasync(fd), "fdatasync");
    ::close(fd);
  }

  // The briefing's look for an earlier results file, and the game.
  present("abcr07g5.stn");
  saveResultsAsTheGame();

  // The results package: the results file and the race CFG file, each read whole.
  int results = openWrite(resultsHostName.c_str());
  std::size_t resultsBytes = lengthOf(results);
  readExactly(results, buffer.data(), resultsBytes);
  ::close(results);
  const std::string packageTemporary = packageHostName + ".new";
  journal.package(packageHostName);
  int package = createNew(packageTemporary.c_str());
  writeExactly(package, buffer.data(), packageOpeningFixedLength + nameLength);
  writeExactly(package, buffer.data(), resultsBytes);
  cfg = openWrite("race.cfg");
  cfgLength = lengthOf(cfg);
  readExactly(cfg, buffer.data(), cfgLength);
  ::close(cfg);
  writeExactly(package, buffer.data(), cfgLength);

  // The car check.
  bool first = true;
  for (const auto& car : cars) {
    int fd = openWrite(car.c_str());
    // Byte 28, the setup values and (car 0) the first text's length and text: one read.
    seekTo(fd, 28);
    readExactly(fd, buffer.data(), first ? 39 + car0FirstTextLength : 35);
    first = false;
    ::close(fd);
  }
  writeExactly(package, buffer.data(), 5 + car0FirstTextLength);
  // The package on the disk before its name, and its name before the journal calls it done.
  must(::fdatasync(package), "fdatasync");
  ::close(package);
  replaceWith(packageTemporary.c_str(), packageHostName.c_str());
  syncDirectory(".");
  journal.packageDone(packageHostName);

  // The restore.
  ::unlink("TRACKS/OVAL/OVAL.TXT");
  renameNoReplace("TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.TXT");
  ::unlink("race.cfg");
  renameNoReplace("race.bak", "race.cfg");
  for (std::size_t i = 0; i < cars.size(); ++i) {
    int fd = openWrite(cars[i].c_str());
    seekTo(fd, 31);
    writeExactly(fd, kept[i].data(), kept[i].size());
    must(::fdatasync(fd), "fdatasync");
    ::close(fd);
  }
  // What the restore changed survives the power before the journal goes.
  syncDirectory(".");
  syncDirectory("TRACKS/OVAL");
  journal.end();
}

void LimitsSession::clearSessionOutput() const {
  ::unlink(resultsHostName.c_str());
  ::unlink(packageHostName.c_str());
}

bool LimitsSession::directoryPutBack() const {
  auto after = dir_.snapshot();
  after.erase(resultsHostName);
  after.erase(packageHostName);
  return after == before_;
}

bool LimitsSession::packageComplete() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(packageHostName, ec);
  return !ec &&
         size == packageFixedLength + event_.trackName.size() + resultsLength + raceCfgLength + car0FirstTextLength;
}

}  // namespace gridlog::bench
