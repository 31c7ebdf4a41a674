#include "cars/field_list.h"

#include <algorithm>

#include "cars/restore.h"
#include "format/plain_name.h"
#include "platform/files.h"
#include "platform/heap_block.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr const char* wrongDivision = "\nSorry ! You need to use '%s' LST name with this division";
constexpr const char* cannotContinue = "\nI can't continue !";
constexpr const char* badList = "\nThe field list '%s' cannot be used: %s.\nNo car file was touched.\n";

// The game reads its field list in one read of at most 65,535 bytes.
constexpr std::uint64_t maxFieldListLength = 65535;

// Two entries that are one file (a link or a hard link to another car) would have the first's
// mandated values read as the second's own and written back by the restore: the driver's
// setup lost for good. A car file that is the race CFG file or the track text (a CARS directory
// that is the game's own directory, say) would have its setup values written back into the
// restored original. Files are compared as the host knows them (device and inode), not by name.
std::string carsThatAreOneFile(const SessionState& state, const std::vector<std::string>& names) {
  std::vector<files::FileIdentity> replaced;
  for (const auto& entry : state.changes.entries()) {
    const auto* file = std::get_if<ReplacedFile>(&entry);
    if (file == nullptr) continue;
    for (const std::string* other : {&file->hostName, &file->backupHostName}) {
      if (auto id = files::identityOf(*other)) replaced.push_back(*id);
    }
  }
  std::vector<std::pair<files::FileIdentity, const std::string*>> cars;
  for (const auto& name : names) {
    auto id = files::identityOf(files::resolveDosPath(files::joinDosPath(state.parameters.carsDir.view(), name)));
    if (!id) continue;  // a missing car file is passed over by the preparation, as the design has it
    if (std::find(replaced.begin(), replaced.end(), *id) != replaced.end()) {
      return formatText("the car file '%s' is a file the event replaces", name.c_str());
    }
    for (const auto& [earlier, earlierName] : cars) {
      if (earlier == *id) {
        return formatText("the car files '%s' and '%s' are one file", earlierName->c_str(), name.c_str());
      }
    }
    cars.emplace_back(*id, &name);
  }
  return {};
}

}  // namespace

void readFieldList(Host& host, SessionState& state) {
  std::string listName(state.raceSettings.fieldListName());
  std::string path = files::joinDosPath(state.parameters.carsDir.view(), listName);
  state.workPath = path;
  auto file = files::File::openReadWrite(path);
  if (!file) {
    undoRun(host, state);
    host.console.write(formatText(wrongDivision, listName.c_str()));
    host.console.write(cannotContinue);
    throw RunEnd::finishedWith(1);
  }
  auto length = file->length();
  std::string fault;
  FieldListEntries entries;
  if (length && *length > maxFieldListLength) {
    entries.fault =
        formatText("it has %llu bytes, more than the %llu a field list can have",
                   static_cast<unsigned long long>(*length), static_cast<unsigned long long>(maxFieldListLength));
  } else if (length) {
    state.fieldListLength = static_cast<std::uint32_t>(*length);
    HeapBlock block(static_cast<std::size_t>(*length));
    auto got = file->read(block.span());
    if (got && *got == block.size()) {
      entries = parseFieldList(block.span(), state.usedCars());
    } else {
      entries.fault = "it could not be read";
    }
  } else {
    entries.fault = "it could not be read";
  }
  file.reset();
  if (entries.fault.empty()) entries.fault = carsThatAreOneFile(state, entries.names);
  if (!entries.fault.empty()) {
    undoRun(host, state);
    host.console.write(formatText(badList, path.c_str(), entries.fault.c_str()));
    throw RunEnd::finishedWith(1);
  }
  for (std::size_t i = 0; i < entries.names.size(); ++i) state.foundCars[i].carFileName = entries.names[i];
}

}  // namespace gridlog
