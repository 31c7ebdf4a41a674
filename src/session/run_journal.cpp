#include "session/run_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "session/file_checks.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message cannotWriteBeforeChange{
    "\nThe journal 'gridlog.jnl' cannot be written: %s.\nNo game file was changed.\n"};
constexpr Message cannotWriteLater{
    "\nThe journal 'gridlog.jnl' cannot be written: %s.\nThe game files are put back.\n"};
constexpr Message cannotSettle{
    "\nThe journal 'gridlog.jnl' cannot be brought up to date: %s.\nMove it away before GRIDLOG runs again.\n"};

constexpr Message lostKept{
    "What could not be put back is written down in 'gridlog.lost': 'gridlog-rd journal show gridlog.lost' shows "
    "it.\n"};
constexpr Message cannotKeepLost{
    "\nThe records given up cannot be written to 'gridlog.lost': %s.\nThe journal 'gridlog.jnl' keeps them.\n"};

struct ToRecord {
  journal_format::Record operator()(const ReplacedFile& f) const {
    return journal_format::ReplacedFile{f.dosName,
                                        f.hostName,
                                        f.originalExisted,
                                        f.backupHostName,
                                        f.backupWasThere,
                                        f.copyTemporaryHostName,
                                        f.originalId,
                                        f.originalContent.value_or(noContent),
                                        f.keptOriginalHostName};
  }
  journal_format::Record operator()(const PreparedCar& c) const {
    return journal_format::Car{c.dosName, c.hostName, c.ownValues, c.id, c.mandatedValues.value_or(c.ownValues)};
  }
  journal_format::Record operator()(const CreatedPackage& p) const {
    return journal_format::Package{p.dosName, p.hostName, p.temporaryHostName};
  }
};

std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

journal_format::Record journalRecordOf(const LedgerEntry& entry) { return std::visit(ToRecord{}, entry); }

void RunJournal::prepare(Console& console, journal_format::Header header) {
  console_ = &console;
  // Whose journal it is: the next start obeys it as written only in this very directory.
  if (auto here = durable::directoryIdentity(".")) {
    header.device = here->device;
    header.inode = here->inode;
    header.inodeHigh = here->inodeHigh;
    header.path = here->path;
    header.inodesKept = here->inodesKept;
  }
  header_ = std::move(header);
}

std::vector<journal_format::Record> recordsOf(const std::vector<LedgerEntry>& entries) {
  std::vector<journal_format::Record> records;
  for (const auto& entry : entries) {
    records.push_back(journalRecordOf(entry));
    if (const auto* file = std::get_if<ReplacedFile>(&entry); file != nullptr && file->copyContent) {
      records.emplace_back(
          journal_format::CopyMade{file->hostName, file->copyInode, *file->copyContent, file->copyInodeHigh});
    }
  }
  return records;
}

void RunJournal::adoptEarlier(Console& console, journal_format::Header header) {
  console_ = &console;
  header_ = std::move(header);
  rewritten_ = true;
}

void RunJournal::fail(int error) {
  if (console_ != nullptr) {
    console_->write(formatText(changeBegun_ ? cannotWriteLater : cannotWriteBeforeChange, reasonOf(error).c_str()));
  }
  throw RunEnd::abandonedRun();
}

void RunJournal::append(const std::vector<journal_format::Record>& records, bool sync) {
  if (!header_) return;
  if (!file_) {
    int error = 0;
    file_ = durable::AppendFile::createExclusive(journalFileName, error);
    if (!file_) fail(error);
    Bytes opening = journal_format::encodeOpening(*header_);
    // The journal's own name must survive the power too, or its records would be lost with it.
    if (!file_->append(opening) || !file_->sync()) fail(file_->error());
    if (!durable::syncDirectoryOf(journalFileName)) fail(errno);
  }
  Bytes bytes = journal_format::encodeAppend(records, nextSerial_);
  nextSerial_ += static_cast<std::uint32_t>(records.size());
  if (!file_->append(bytes)) fail(file_->error());
  if (sync && !file_->sync()) fail(file_->error());
}

void RunJournal::aboutToChange(const ChangeLedger& ledger, std::size_t first, std::size_t count) {
  const auto& entries = ledger.entries();
  std::vector<journal_format::Record> records;
  for (std::size_t i = std::max(first, journaled_); i < first + count && i < entries.size(); ++i) {
    records.push_back(journalRecordOf(entries[i]));
  }
  // The event's copy, once created, is written down before it takes the original's name.
  for (std::size_t i = first; i < first + count && i < entries.size(); ++i) {
    const auto* file = std::get_if<ReplacedFile>(&entries[i]);
    if (file == nullptr || !file->copyContent || file->copyInPlace) continue;
    if (std::find(copiesRecorded_.begin(), copiesRecorded_.end(), i) != copiesRecorded_.end()) continue;
    records.emplace_back(
        journal_format::CopyMade{file->hostName, file->copyInode, *file->copyContent, file->copyInodeHigh});
    copiesRecorded_.push_back(i);
  }
  if (!records.empty()) {
    append(records, true);
    journaled_ = std::max(journaled_, first + count);
  }
  // A backup rename is made durable before the event's copy is written and takes the
  // original's name: after a power loss the original is then under one of its two names.
  for (std::size_t i = first; i < first + count && i < entries.size(); ++i) {
    const auto* file = std::get_if<ReplacedFile>(&entries[i]);
    if (file == nullptr || !file->originalMoved) continue;
    if (std::find(backupsSynced_.begin(), backupsSynced_.end(), i) != backupsSynced_.end()) continue;
    if (!durable::syncDirectoryOf(file->backupHostName)) fail(errno);
    backupsSynced_.push_back(i);
  }
  if (file_) changeBegun_ = true;
  if (next_ != nullptr) next_->aboutToChange(ledger, first, count);
}

void RunJournal::changed(const ChangeLedger& ledger, std::size_t first, std::size_t count) {
  const auto& entries = ledger.entries();
  for (std::size_t i = first; i < first + count && i < entries.size(); ++i) {
    const auto* package = std::get_if<CreatedPackage>(&entries[i]);
    // Nothing of the package is left to undo once it has its name (its temporary file is gone):
    // the record only says so, and a failure to write it does not end the run. It is synced
    // all the same, as the restore's changes follow and none begins with a record unsynced.
    if (package != nullptr && package->complete && file_) {
      if (file_->append(journal_format::encodeAppend({journal_format::PackageDone{package->hostName}}, nextSerial_))) {
        file_->sync();
      }
      ++nextSerial_;
    }
  }
  if (next_ != nullptr) next_->changed(ledger, first, count);
}

void RunJournal::gameStarted(std::uint32_t pid) {
  if (!file_) return;
  auto stamp = durable::processStamp(pid);
  if (!stamp) return;
  Bytes frames = journal_format::encodeAppend({journal_format::Launch{pid, stamp->startTime}}, nextSerial_++);
  if (!file_->append(frames) || !file_->sync()) launchError_ = file_->error();
}

void RunJournal::checkAfterGame() {
  if (launchError_ != 0) fail(std::exchange(launchError_, 0));
}

bool RunJournal::settle(const std::vector<LedgerEntry>& notPutBack, bool restoreSynced,
                        const std::vector<LedgerEntry>& givenUp) {
  if (!active()) return true;
  int error = 0;
  // Given up, but never thrown away: before the journal forgets them.
  if (!givenUp.empty() && header_) {
    Bytes lost = journal_format::encodeOpening(*header_);
    Bytes records = journal_format::encodeAppend(recordsOf(givenUp), 1);
    lost.insert(lost.end(), records.begin(), records.end());
    if (!durable::appendDurably(lostRecordsFileName, lost, error)) {
      if (console_ != nullptr) console_->write(formatText(cannotKeepLost, reasonOf(error).c_str()));
      return false;
    }
    if (console_ != nullptr) console_->write(lostKept);
  }
  settled_ = true;
  file_.reset();
  bool settled = false;
  if (!restoreSynced) {
    // What was put back might not survive the power: the journal stays as it was written, and
    // the next start's undo, which repeats harmlessly, makes it so.
    error = errno;
  } else if (notPutBack.empty()) {
    settled = durable::removeDurably(journalFileName);
    if (!settled) error = errno;
    rewritten_ = !settled;
  } else {
    Bytes bytes = journal_format::encodeOpening(*header_);
    Bytes records = journal_format::encodeAppend(recordsOf(notPutBack), 1);
    bytes.insert(bytes.end(), records.begin(), records.end());
    settled = durable::replaceWhole(journalFileName, bytes, error);
    rewritten_ = true;
  }
  if (!settled && console_ != nullptr) console_->write(formatText(cannotSettle, reasonOf(error).c_str()));
  return settled;
}

}  // namespace gridlog
