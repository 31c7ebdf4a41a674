#include "driver/earlier_run.h"

#include <cstring>

#include "cars/restore.h"
#include "format/game_names.h"
#include "format/plain_name.h"
#include "platform/durable.h"
#include "results/banner.h"
#include "results/package_writer.h"
#include "session/journal_paths.h"
#include "session/run_journal.h"
#include "util/format_text.h"
#include "util/printable_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message anotherRun{
    "\nAnother run of GRIDLOG is working in this directory.\nGRIDLOG stops here; nothing was changed.\n"};
constexpr Message cannotLock{"\nThe game directory cannot be locked: %s.\nGRIDLOG stops here; nothing was changed.\n"};
constexpr Message gameStillRuns{
    "\nThe game that an earlier run of GRIDLOG started is still running (process %d, %s).\n"
    "GRIDLOG stops here; nothing was changed.\n"};
constexpr Message earlierRunUnfinished{
    "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n"};
constexpr Message everythingBack{"Every game file is back as it was.\n"};
constexpr Message unreadableJournal{
    "\nThe journal 'gridlog.jnl' of an earlier run cannot be read: %s.\nNothing was changed. Move it away to go on.\n"};

constexpr Message journalShowHint{"Its records can be read with 'gridlog-rd journal show gridlog.jnl'.\n"};
constexpr Message othersBack{"The other game files are back as they were.\n"};
constexpr Message noPackage{"No results package was made: run the session again.\n"};
constexpr Message packageComplete{"The results package '%s' is complete: send it to the Race Directors.\n"};

// Why a journal is refused, filled into unreadableJournal.
constexpr Message writtenElsewhere{"it was written in another directory ('%s')"};
constexpr Message largerThanARunWrites{"it is larger than any journal a run writes"};
constexpr Message namesOutside{"it names a file outside this directory"};

// As long as the unreadable parameters file's message: the driver must be able to read it.
constexpr int earlierRunPause_s = 3;

[[noreturn]] void refuseJournal(Host& host, const std::string& reason) {
  host.console.write(formatText(unreadableJournal, reason.c_str()));
  host.console.write(journalShowHint);
  throw RunEnd::finishedWith(1);
}

// The journal is this directory's own: the same directory (its inode, and its device or its
// path: after a power cut the devices may be numbered anew) on a file system that keeps inode
// numbers. Then its recorded inodes tell the files apart.
bool writtenHere(const journal_format::Journal& journal) {
  if (journal.version != journal_format::version || !journal.header || !journal.header->inodesKept) return false;
  auto here = durable::directoryIdentity(".");
  return here && here->inodesKept && here->inode == journal.header->inode &&
         here->inodeHigh == journal.header->inodeHigh &&
         (here->device == journal.header->device || here->path == journal.header->path);
}

struct EarlierJournal {
  journal_format::Journal journal;
  bool writtenHere = false;
};

// What the undo may act on: the journal's records, or a refusal.
EarlierJournal readEarlierJournal(Host& host, const durable::FileRead& read) {
  using Outcome = durable::FileRead::Outcome;
  if (read.outcome == Outcome::notRegular) refuseJournal(host, notRegularFile.c_str());
  if (read.outcome == Outcome::tooLarge) refuseJournal(host, largerThanARunWrites.c_str());
  if (read.outcome != Outcome::read) refuseJournal(host, std::strerror(read.error != 0 ? read.error : EIO));
  auto decoded = journal_format::decode(read.bytes);
  if (const auto* bad = std::get_if<journal_format::Unreadable>(&decoded)) refuseJournal(host, bad->reason);
  EarlierJournal earlier{std::get<journal_format::Journal>(std::move(decoded))};
  const auto& journal = earlier.journal;
  earlier.writtenHere = writtenHere(journal);
  if (journal.header) {
    // Elsewhere (or where inodes prove nothing) the journal may name only files under the
    // current directory, each then checked by its content.
    if (!earlier.writtenHere && !confinedToCurrentDirectory(*journal.header, journal.records)) {
      if (journal.version == journal_format::previousVersion) {
        refuseJournal(host, namesOutside.c_str());
      }
      refuseJournal(host, formatText(writtenElsewhere, printableName(journal.header->path).c_str()));
    }
    if (auto refused = refusedJournalName(*journal.header, journal.records, earlier.writtenHere)) {
      refuseJournal(host, *refused);
    }
  }
  return earlier;
}

struct FromRecord {
  std::vector<LedgerEntry>& entries;
  bool contentRecorded;

  void operator()(const journal_format::ReplacedFile& r) const {
    ReplacedFile f;
    f.dosName = r.dosName;
    f.hostName = r.host;
    f.originalExisted = r.originalExisted;
    f.backupHostName = r.backup;
    f.backupWasThere = r.backupWasThere;
    f.copyTemporaryHostName = r.temporary;
    // The backup stands only while the change is under way: this run's rename made it, or an
    // earlier run's backup is still there to come back. Once it has been renamed back, the file
    // under the name is the driver's again and is never touched.
    const bool underWay = (r.originalExisted || r.backupWasThere) && durable::existsNoFollow(r.backup);
    // With an earlier run's backup the original stays under its name until the copy replaces
    // it: when nothing stands there, the copy took it and was deleted, and the backup comes back.
    f.originalMoved = underWay && r.originalExisted && (!r.backupWasThere || !durable::existsNoFollow(r.host));
    f.temporaryCreated = durable::existsNoFollow(r.temporary);
    // While the copy stands under its temporary name it has not taken the original's: only
    // this run built that name, free when the run began.
    f.copyInPlace = !f.temporaryCreated && durable::existsNoFollow(r.host) &&
                    (underWay || (!r.originalExisted && !r.backupWasThere));
    // Beside a backup that no journal named, the file under the name was the driver's, and it
    // is his until the rename keeps it as ".old": only after that is the backup brought back
    // and the file under the name the event's copy. The ".old" file itself is never touched.
    if (!r.keptOriginal.empty()) {
      f.keptOriginalHostName = r.keptOriginal;
      f.keptAsOld = durable::existsNoFollow(r.keptOriginal);
      f.originalMoved = underWay && r.originalExisted && f.keptAsOld;
      f.copyInPlace = f.copyInPlace && f.originalMoved;
    }
    f.originalIsLink = !r.original.linkTarget.empty();
    f.originalId = r.original;
    if (contentRecorded) f.originalContent = r.content;
    entries.emplace_back(std::move(f));
  }
  void operator()(const journal_format::CopyMade& r) const {
    for (auto& entry : entries) {
      auto* f = std::get_if<ReplacedFile>(&entry);
      if (f == nullptr || f->hostName != r.host) continue;
      f->copyInode = r.inode;
      f->copyInodeHigh = r.inodeHigh;
      f->copyContent = r.content;
    }
  }
  void operator()(const journal_format::Car& r) const {
    PreparedCar c;
    c.dosName = r.dosName;
    c.hostName = r.host;
    c.ownValues = r.setupValues;
    c.id = r.car;
    if (contentRecorded) c.mandatedValues = r.mandated;
    // Writing a car's own values again is harmless: a car not yet written still holds them.
    c.writeBegun = true;
    entries.emplace_back(std::move(c));
  }
  void operator()(const journal_format::Package& r) const {
    CreatedPackage p;
    p.dosName = r.dosName;
    p.hostName = r.host;
    p.temporaryHostName = r.temporary;
    p.temporaryCreated = durable::existsNoFollow(r.temporary);
    entries.emplace_back(std::move(p));
  }
  void operator()(const journal_format::PackageDone& r) const {
    for (auto& entry : entries) {
      auto* p = std::get_if<CreatedPackage>(&entry);
      if (p != nullptr && p->hostName == r.host) p->complete = true;
    }
  }
  void operator()(const journal_format::Launch&) const {}
};

// The package the dead run finished, if it did: its announced name.
std::optional<std::string> completePackage(const ChangeLedger& ledger) {
  for (const auto& entry : ledger.entries()) {
    const auto* p = std::get_if<CreatedPackage>(&entry);
    if (p != nullptr && p->complete) return p->dosName;
  }
  return std::nullopt;
}

}  // namespace

std::vector<LedgerEntry> entriesFromJournal(const std::vector<journal_format::Record>& records, bool contentRecorded) {
  std::vector<LedgerEntry> entries;
  for (const auto& record : records) std::visit(FromRecord{entries, contentRecorded}, record);
  return entries;
}

void lockGameDirectory(Host& host, SessionState& state) {
  switch (state.directoryLock.take(".")) {
    case durable::DirectoryLock::Outcome::taken:
      removeJournalLeftovers();
      return;
    case durable::DirectoryLock::Outcome::heldByAnother:
      host.console.write(anotherRun);
      throw RunEnd::finishedWith(1);
    case durable::DirectoryLock::Outcome::failed:
      host.console.write(formatText(cannotLock, std::strerror(errno)));
      throw RunEnd::finishedWith(1);
  }
}

void removeJournalLeftovers() {
  for (const auto& name : durable::namesIn(".")) {
    if (game_names::isJournalTemporaryName(name)) durable::removeDurably(name);
  }
}

void undoEarlierRun(Host& host, SessionState& state) {
  durable::FileRead read = durable::readNoFollow(journalFileName, journal_format::maxJournalSize);
  if (read.outcome == durable::FileRead::Outcome::missing) return;
  EarlierJournal earlier = readEarlierJournal(host, read);
  const journal_format::Journal& journal = earlier.journal;
  // The journal is a dead run's (this run holds the lock), but the game it started may still
  // run, changing the very files the undo would put back.
  for (const auto& record : journal.records) {
    const auto* launch = std::get_if<journal_format::Launch>(&record);
    if (launch != nullptr && durable::processLives(launch->pid, launch->startTime)) {
      host.console.write(formatText(gameStillRuns, static_cast<int>(launch->pid),
                                    printableText(durable::processName(launch->pid)).c_str()));
      throw RunEnd::finishedWith(1);
    }
  }

  host.console.write(earlierRunUnfinished);
  state.journal.adoptEarlier(host.console, journal.header.value_or(journal_format::Header{}));
  const bool contentRecorded = journal.version == journal_format::version;
  state.changes.setInodesTrusted(earlier.writtenHere);
  state.changes.setContentRecorded(contentRecorded);
  for (auto& entry : entriesFromJournal(journal.records, contentRecorded)) state.changes.add(std::move(entry));
  const std::optional<std::string> package = completePackage(state.changes);
  undoRun(host, state);
  if (state.filesNotPutBack > 0) {
    host.console.write(othersBack);
    throw RunEnd::finishedWith(1);
  }
  host.console.write(everythingBack);
  if (package) {
    host.console.write(formatText(packageComplete, printableName(*package).c_str()));
  } else {
    host.console.write(noPackage);
  }
  state.journal = RunJournal{};
  state.changes = ChangeLedger{};
  host.sleeper.sleep(earlierRunPause_s);
  showBanner(host.console);
}

}  // namespace gridlog
