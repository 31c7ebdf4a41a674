#include "driver/earlier_run.h"

#include <cstring>

#include "cars/restore.h"
#include "format/game_names.h"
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

// As long as the unreadable parameters file's message: the driver must be able to read it.
constexpr int earlierRunPause_s = 3;

[[noreturn]] void refuseJournal(Host& host, const std::string& reason) {
  host.console.write(formatText(unreadableJournal, reason.c_str()));
  throw RunEnd::finishedWith(1);
}

// What the undo may act on: the journal's records, or a refusal.
journal_format::Journal readEarlierJournal(Host& host, const durable::FileRead& read) {
  using Outcome = durable::FileRead::Outcome;
  if (read.outcome == Outcome::notRegular) refuseJournal(host, notRegularFile.c_str());
  if (read.outcome != Outcome::read) refuseJournal(host, std::strerror(read.error != 0 ? read.error : EIO));
  auto decoded = journal_format::decode(read.bytes);
  if (const auto* bad = std::get_if<journal_format::Unreadable>(&decoded)) refuseJournal(host, bad->reason);
  auto journal = std::get<journal_format::Journal>(std::move(decoded));
  if (journal.header) {
    if (auto refused = refusedJournalName(*journal.header, journal.records)) refuseJournal(host, *refused);
  }
  return journal;
}

struct FromRecord {
  std::vector<LedgerEntry>& entries;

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
    f.originalMoved = underWay && r.originalExisted;
    f.copyInPlace = durable::existsNoFollow(r.host) && (underWay || (!r.originalExisted && !r.backupWasThere));
    // Beside a backup that no journal named, the file under the name was the driver's, and it
    // is his until the rename keeps it as ".old": only after that is the backup brought back
    // and the file under the name the event's copy. The ".old" file itself is never touched.
    if (!r.keptOriginal.empty()) {
      f.keptOriginalHostName = r.keptOriginal;
      f.keptAsOld = durable::existsNoFollow(r.keptOriginal);
      f.originalMoved = f.originalMoved && f.keptAsOld;
      f.copyInPlace = f.copyInPlace && f.originalMoved;
    }
    f.temporaryCreated = durable::existsNoFollow(r.temporary);
    entries.emplace_back(std::move(f));
  }
  void operator()(const journal_format::Car& r) const {
    PreparedCar c;
    c.dosName = r.dosName;
    c.hostName = r.host;
    c.ownValues = r.setupValues;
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

}  // namespace

std::vector<LedgerEntry> entriesFromJournal(const std::vector<journal_format::Record>& records) {
  std::vector<LedgerEntry> entries;
  for (const auto& record : records) std::visit(FromRecord{entries}, record);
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
  durable::FileRead read = durable::readNoFollow(journalFileName);
  if (read.outcome == durable::FileRead::Outcome::missing) return;
  journal_format::Journal journal = readEarlierJournal(host, read);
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
  for (auto& entry : entriesFromJournal(journal.records)) state.changes.add(std::move(entry));
  undoRun(host, state);
  if (state.filesNotPutBack > 0) throw RunEnd::finishedWith(1);
  host.console.write(everythingBack);
  state.journal = RunJournal{};
  state.changes = ChangeLedger{};
  host.sleeper.sleep(earlierRunPause_s);
  showBanner(host.console);
}

}  // namespace gridlog
