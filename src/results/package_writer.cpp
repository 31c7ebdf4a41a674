#include "results/package_writer.h"

#include <memory>
#include <optional>

#include "cars/restore.h"
#include "format/game.h"
#include "format/game_names.h"
#include "format/results_package.h"
#include "format/scramble.h"
#include "platform/durable.h"
#include "platform/files.h"
#include "platform/heap_block.h"
#include "results/briefing.h"
#include "util/format_text.h"
#include "util/printable_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message resultsMissing{
    "\n\nI can't find correctly named results file !!!!\nThe correct name should be '%s'\n"
    "As penalty you should run this util once again and run the session again !"};
// After the missing-results message: what the game saved instead, or why the file under the
// announced name could not be read.
constexpr Message gameSavedAs{"\nThe game saved '%s' during this session: save it as '%s' next time.\n"};
constexpr Message resultsUnreadable{"\n'%s' is there but cannot be read (%s).\n"};
constexpr Message unreadableDirectory{"it is a directory"};
constexpr Message unreadableLink{"it is a link to no readable file"};
constexpr Message unreadableFailed{"reading it failed"};
// A driver who saved again and again under wrong names: the first few name the mistake.
constexpr std::size_t maxSavedNamesShown = 5;
constexpr Message closingMessage{"\n\nEverything went ok, so now send '%s' file to the Race Directors"};
constexpr Message farewell{"\n\nSee you !\n"};
constexpr Message packageNotWritten{
    "\nI could not write the results package '%s'.\nNo package was left to send; the game files are put back.\n"};
constexpr Message resultsTooLarge{
    "\nGRIDLOG cannot go on: the results file '%s' is larger than a package can hold.\n"
    "The game files are put back.\n"};
constexpr Message readOnly{"it is read-only"};
constexpr Message earlierPackageKept{
    "\nThe results package '%s' of an earlier run cannot be replaced (%s).\nGRIDLOG stops here; nothing was "
    "changed.\n"};
constexpr Message raceCfgNotRead{
    "\nI could not read the race CFG file '%s' for the results package.\n"
    "No package was left to send; the game files are put back.\n"};

// The session driver's undo deletes the unfinished package on the way out.
[[noreturn]] void abandonPackage(Host& host, Message message, const std::string& name) {
  host.console.write(formatText(message, name.c_str()));
  throw RunEnd::abandonedRun();
}

// The package's lengths are 32-bit: a file of 4 GiB or more cannot be held in it whole.
constexpr std::uint64_t maxCopiedLength = 0xFFFFFFFFu;

// A whole file in one block, or nothing (`tooLarge` says when that is for its length).
std::unique_ptr<HeapBlock> readWholeFile(std::string_view name, std::uint32_t& length, bool& tooLarge,
                                         files::KeptListings& kept) {
  auto file = files::File::openReadWrite(name, kept);
  if (!file) return nullptr;
  auto size = file->length();
  if (!size) return nullptr;
  tooLarge = *size > maxCopiedLength;
  if (tooLarge) return nullptr;
  length = static_cast<std::uint32_t>(*size);
  auto block = std::make_unique<HeapBlock>(static_cast<std::size_t>(*size));
  auto got = file->read(block->span());
  if (!got || *got != block->size()) return nullptr;
  return block;
}

// Why the file that stands under the announced name could not be read; nothing when no file
// stands there.
std::optional<Message> whyUnreadable(const std::string& hostName, files::KeptListings& kept) {
  switch (files::hostFileKind(hostName, kept)) {
    case files::HostFileKind::missing:
      return std::nullopt;
    case files::HostFileKind::directory:
      return unreadableDirectory;
    case files::HostFileKind::link:
      return unreadableLink;
    case files::HostFileKind::other:
      return notRegularFile;
    case files::HostFileKind::regular:
      break;
  }
  return files::isReadOnlyHostFile(hostName) ? readOnly : unreadableFailed;
}

// A driver who saved under a wrong name (or whose save the tool could not read) learns it
// here, before the session is lost: the design's message alone leaves the saved file unnamed.
void explainMissingResults(Host& host, const SessionState& state, files::KeptListings& kept) {
  const std::string hostName = files::resolveDosPath(state.resultsFileName.view(), kept);
  if (auto reason = whyUnreadable(hostName, kept)) {
    host.console.write(formatText(resultsUnreadable, printableText(hostName).c_str(), reason->c_str()));
    return;
  }
  auto saved = files::filesChangedSince(game_names::resultsExtension, state.gameLaunchedAt, kept);
  if (saved.size() > maxSavedNamesShown) saved.resize(maxSavedNamesShown);
  for (const auto& name : saved) {
    host.console.write(formatText(gameSavedAs, printableText(name).c_str(), state.resultsFileName.c_str()));
  }
}

}  // namespace

void refuseUnreplaceablePackage(Host& host, const SessionState& state, files::KeptListings& kept) {
  const std::string name = game_names::packageNameFor(resultsFileNameFor(state));
  const std::string hostName = files::resolveDosPath(name, kept);
  const char* reason = nullptr;  // filled into earlierPackageKept
  switch (files::hostFileKind(hostName, kept)) {
    case files::HostFileKind::missing:
    case files::HostFileKind::link:  // replaced itself, never written through
      return;
    case files::HostFileKind::regular:
      if (!files::isReadOnlyHostFile(hostName)) return;
      reason = readOnly.c_str();
      break;
    case files::HostFileKind::directory:
    case files::HostFileKind::other:
      reason = notRegularFile.c_str();
      break;
  }
  host.console.write(formatText(earlierPackageKept, name.c_str(), reason));
  throw RunEnd::finishedWith(1);
}

void startResultsPackage(Host& host, SessionState& state, files::KeptListings& kept) {
  std::uint32_t resultsLength = 0;
  {
    bool tooLarge = false;
    auto block = readWholeFile(state.resultsFileName.view(), resultsLength, tooLarge, kept);
    if (tooLarge) {
      host.console.write(formatText(resultsTooLarge, state.resultsFileName.c_str()));
      throw RunEnd::abandonedRun();
    }
    if (!block) {
      // The message comes before the restore.
      host.console.write(formatText(resultsMissing, state.resultsFileName.c_str()));
      explainMissingResults(host, state, kept);
      undoRun(host, state, kept);
      throw RunEnd::abandonedRun();
    }
    state.header.textLength = resultsLength;
    applyScrambleOffset(block->span());

    state.resultsFileName = game_names::packageNameFor(state.resultsFileName.view());
    // Written to a new file beside it and renamed over the announced name when complete: an
    // earlier package stays whole until then, and nothing is written through a link.
    CreatedPackage package;
    package.dosName = state.resultsFileName.str();
    package.hostName = files::resolveDosPath(package.dosName, kept);
    package.temporaryHostName = freeTemporaryNameFor(package.hostName, [&kept](const std::string& name) {
      return files::hostFileKind(name, kept) != files::HostFileKind::missing;
    });
    std::size_t entry = state.changes.add(package);
    state.changes.aboutToChange(entry);
    state.packageHandle = files::File::createNewHost(package.temporaryHostName, kept);
    if (!state.packageHandle) abandonPackage(host, packageNotWritten, state.resultsFileName.str());
    state.changes.at<CreatedPackage>(entry).temporaryCreated = true;
    state.changes.changed(entry);

    package_format::Head head;
    head.raceNumber = static_cast<std::uint8_t>(state.raceNumber);
    head.divisionKey = static_cast<std::uint8_t>(state.divisionKey);
    head.sessionKind = static_cast<std::uint8_t>(state.sessionKind);
    head.carCount = state.header.carCount;
    auto initials = state.parameters.initials.view();
    for (std::size_t i = 0; i < head.initials.size() && i < initials.size(); ++i) {
      head.initials[i] = static_cast<std::uint8_t>(initials[i]);
    }
    head.trackName = state.header.trackName.str();
    Bytes opening = package_format::encodeHead(head);
    appendLe32(opening, resultsLength);
    if (!state.packageHandle->write(opening) || !state.packageHandle->write(block->span())) {
      abandonPackage(host, packageNotWritten, state.resultsFileName.str());
    }
  }
  std::string cfgName = state.parameters.cfgName.str();
  bool cfgTooLarge = false;
  auto cfg = readWholeFile(cfgName, state.raceCfgLength, cfgTooLarge, kept);
  if (!cfg) abandonPackage(host, raceCfgNotRead, cfgName);
  applyScrambleOffset(cfg->span());
  if (!state.packageHandle->write(cfg->span())) {
    abandonPackage(host, packageNotWritten, state.resultsFileName.str());
  }
}

void finishResultsPackage(Host& host, SessionState& state, files::KeptListings& kept) {
  const CarRecord& car0 = state.racedCars[0];
  package_format::Trailer trailer;
  trailer.verifyFlag = state.verifyFlag;
  std::size_t textLength = std::min<std::size_t>(car0.firstTextLength, car0.firstText.size());
  trailer.firstText.assign(car0.firstText.begin(), car0.firstText.begin() + static_cast<std::ptrdiff_t>(textLength));
  trailer.byteAt28 = car0.byteAt28;
  // On the disk before it takes the announced name: a package that a power loss could leave
  // empty or cut must never stand under the name the driver is told to send.
  bool written = state.packageHandle->write(package_format::encodeTrailer(trailer)) && state.packageHandle->sync();
  if (!state.packageHandle->close() || !written) {
    abandonPackage(host, packageNotWritten, state.resultsFileName.str());
  }
  state.packageHandle.reset();

  auto entry = state.changes.findLast<CreatedPackage>();
  state.changes.aboutToChange(*entry);
  auto& package = state.changes.at<CreatedPackage>(*entry);
  if (!files::replaceHostFile(package.temporaryHostName, package.hostName, kept)) {
    abandonPackage(host, packageNotWritten, state.resultsFileName.str());
  }
  // The name itself is durable before the journal calls the package complete.
  if (!durable::syncDirectoryOf(package.hostName)) {
    files::removeHostFile(package.hostName, kept);
    abandonPackage(host, packageNotWritten, state.resultsFileName.str());
  }
  package.temporaryCreated = false;
  package.complete = true;
  state.changes.changed(*entry);

  host.console.write(formatText(closingMessage, state.resultsFileName.c_str()));
  undoRun(host, state, kept);
  host.console.write(farewell);
}

}  // namespace gridlog
