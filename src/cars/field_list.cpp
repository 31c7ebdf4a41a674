/*
 * Finds the field list that the race settings name, checks its length, reads it whole and has
 * parseFieldList turn it into names for the session's car count. The names land in
 * state.foundCars, from which car file preparation builds its paths. A failure on the way undoes
 * the run and leaves by a thrown RunEnd, so names are stored only from a list without fault.
 */
#include "cars/field_list.h"

#include <algorithm>

#include "cars/restore.h"
#include "format/game_names.h"
#include "format/plain_name.h"
#include "platform/files.h"
#include "platform/heap_block.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message wrongDivision{"\nSorry ! You need to use '%s' LST name with this division"};
constexpr Message cannotContinue{"\nI can't continue !"};
constexpr Message listTooLong{"it has %llu bytes, more than the %llu a field list can have"};
constexpr Message listUnreadable{"it could not be read"};
constexpr Message badList{"\nThe field list '%s' cannot be used: %s.\nNo car file was touched.\n"};

// The game reads its field list in one read of at most 65,535 bytes.
constexpr std::uint64_t maxFieldListLength = 65535;

}  // namespace

void refuseFieldList(Host& host, SessionState& state, files::KeptListings& kept, const std::string& fault) {
  std::string path = game_names::fieldListPath(state.parameters.carsDir.view(), state.raceSettings.fieldListName());
  // Undone first, so that lines about files that could not be put back stand above the refusal.
  undoRun(host, state, kept);
  host.console.write(formatText(badList, path.c_str(), fault.c_str()));
  throw RunEnd::finishedWith(1);
}

void readFieldList(Host& host, SessionState& state, files::KeptListings& kept) {
  std::string listName(state.raceSettings.fieldListName());
  std::string path = game_names::fieldListPath(state.parameters.carsDir.view(), listName);
  state.workPath = path;
  auto file = files::File::openReadWrite(path, kept);
  if (!file) {
    undoRun(host, state, kept);
    host.console.write(formatText(wrongDivision, listName.c_str()));
    host.console.write(cannotContinue);
    throw RunEnd::finishedWith(1);
  }
  auto length = file->length();
  FieldListEntries entries;
  // Checked before the block is allocated: 65,535 bytes still pass, 65,536 are refused.
  if (length && *length > maxFieldListLength) {
    entries.fault = formatText(listTooLong, static_cast<unsigned long long>(*length),
                               static_cast<unsigned long long>(maxFieldListLength));
  } else if (length) {
    HeapBlock block(static_cast<std::size_t>(*length));
    auto got = file->read(block.span());
    // A short read counts as unreadable; otherwise a list cut off midway could pass for a smaller
    // field.
    if (got && *got == block.size()) {
      entries = parseFieldList(block.span(), state.usedCars());
    } else {
      entries.fault = listUnreadable;
    }
  } else {
    entries.fault = listUnreadable;
  }
  file.reset();
  if (!entries.fault.empty()) refuseFieldList(host, state, kept, entries.fault);
  // Position in the list decides the car: the first name goes to foundCars[0].
  for (std::size_t i = 0; i < entries.names.size(); ++i) state.foundCars[i].carFileName = entries.names[i];
}

}  // namespace gridlog
