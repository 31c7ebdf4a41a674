#include "cars/car_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "cars/field_list.h"
#include "format/game.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "platform/heap_block.h"
#include "session/file_checks.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

// Why the field list is refused, filled into its refusal (cars/field_list.cpp).
constexpr Message carIsReplacedFile{"the car file '%s' is a file the event replaces"};
constexpr Message carsAreOneFile{"the car files '%s' and '%s' are one file"};
constexpr Message mandatedNotWritten{
    "\nGRIDLOG cannot go on: the mandated setup values could not be written into '%s' (%s).\n"
    "The game files are put back.\n"};

struct OpenCar {
  std::size_t car;
  files::File file;
};

// Two entries that are one file (a link or a hard link to another car) would have the first's
// mandated values read as the second's own and written back by the restore: the driver's
// setup lost for good. A car file that is the race CFG file or the track text (a CARS directory
// that is the game's own directory, a link) would have its setup values written back into the
// restored original. A car file that is the results file or the package of this session (a
// link to an earlier one's name) would have its own values written back into the results after
// they were saved, into the package the driver sends. Files are compared as the host knows them (device and inode), not
// by name: the open's own check gives each car's identity. Nothing is written yet, so the refusal touches no car file.
void refuseCarsThatAreOneFile(Host& host, SessionState& state, files::KeptListings& kept, std::vector<OpenCar>& cars,
                              const std::vector<ResultsFileName>& resultsFiles) {
  std::vector<files::FileIdentity> replaced;
  for (const auto& entry : state.changes.entries()) {
    const auto* file = std::get_if<ReplacedFile>(&entry);
    if (file == nullptr) continue;
    for (const std::string* name : {&file->hostName, &file->backupHostName}) {
      if (auto id = files::identityOf(*name)) replaced.push_back(*id);
    }
  }
  std::vector<std::pair<files::FileIdentity, const ResultsFileName*>> results;
  for (const auto& file : resultsFiles) {
    if (auto id = files::identityOf(files::resolveDosPath(file.dosName, kept))) results.emplace_back(*id, &file);
  }
  std::string fault;
  for (std::size_t k = 0; k < cars.size() && fault.empty(); ++k) {
    auto id = cars[k].file.id();
    if (!id) continue;
    const std::string name = state.foundCars[cars[k].car].carFileName.str();
    if (std::find(replaced.begin(), replaced.end(), *id) != replaced.end()) {
      fault = formatText(carIsReplacedFile, name.c_str());
    }
    for (const auto& [resultsId, file] : results) {
      if (fault.empty() && resultsId == *id) {
        fault = formatText(file->carIsThisFile, name.c_str(), file->dosName.c_str());
      }
    }
    for (std::size_t earlier = 0; earlier < k && fault.empty(); ++earlier) {
      if (cars[earlier].file.id() == id) {
        fault = formatText(carsAreOneFile, state.foundCars[cars[earlier].car].carFileName.c_str(), name.c_str());
      }
    }
  }
  if (fault.empty()) return;
  cars.clear();
  refuseFieldList(host, state, kept, fault);
}

}  // namespace

void prepareCarFiles(Host& host, SessionState& state, files::KeptListings& kept,
                     const std::vector<ResultsFileName>& resultsFiles) {
  // Every car of the field is read first and written after: the ledger then holds all of the
  // field's own values before the first car receives the mandated ones, and a file named twice
  // in the field (by a link) still gives its own values twice.
  std::vector<OpenCar> cars;
  std::optional<std::size_t> first;
  for (int i = 0; i < state.usedCars(); ++i) {
    auto car = static_cast<std::size_t>(i);
    std::string path =
        game_names::carFilePath(state.parameters.carsDir.view(), state.foundCars[car].carFileName.view());
    state.workPath = path;
    auto file = files::File::openReadWrite(path, kept);
    if (!file) continue;
    auto length = file->length();
    if (!length || *length < game::carFileMinimumLength) continue;
    HeapBlock fixedPart(game::carFixedPartSize);
    auto head = readCarHead(*file, fixedPart.span());
    auto own = head ? readSetupValues(*head) : std::nullopt;
    if (!own) continue;
    state.foundCars[car].setupValues = *own;
    PreparedCar prepared;
    prepared.dosName = path;
    prepared.hostName = file->hostPath();
    prepared.ownValues = setupValuesBytes(*own);
    prepared.id = fileIdOf(prepared.hostName);
    prepared.mandatedValues = setupValuesBytes(state.racedCars[car].setupValues);
    std::size_t entry = state.changes.add(std::move(prepared));
    if (!first) first = entry;
    cars.push_back({car, std::move(*file)});
  }
  if (!first) return;
  refuseCarsThatAreOneFile(host, state, kept, cars, resultsFiles);

  const std::size_t count = cars.size();
  state.changes.aboutToChange(*first, count);
  for (std::size_t k = 0; k < cars.size(); ++k) {
    // From the first write on, the restore must put this car's values back.
    auto& prepared = state.changes.at<PreparedCar>(*first + k);
    prepared.writeBegun = true;
    // Each car's values reach the disk before the briefing: a driver must never race on
    // setups that a power loss during the game could turn back into his own. A car that did
    // not take them stops the run; the game would run on a setup the league did not mandate.
    // The values go through a handle of their own that has read nothing: a FAT driver in user
    // space (fusefat, as a DOSBox disk image is often mounted) writes where the handle's last
    // read ended, whatever offset it is asked for, past offset 62 of the driver's file where
    // no restore would put his bytes back.
    cars[k].file.close();
    errno = 0;
    auto file = files::File::openHostReadWrite(prepared.hostName, kept);
    const int openError = errno != 0 ? errno : EIO;
    if (!file || !writeSetupValues(*file, state.racedCars[cars[k].car].setupValues) || !file->sync() ||
        !file->close()) {
      host.console.write(
          formatText(mandatedNotWritten, prepared.dosName.c_str(), std::strerror(file ? file->error() : openError)));
      cars.clear();
      throw RunEnd::abandonedRun();
    }
  }
  cars.clear();
  state.changes.changed(*first, count);
}

}  // namespace gridlog
