#include "rd/journal_show.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "format/journal_format.h"
#include "format/plain_name.h"
#include "platform/whole_files.h"

namespace gridlog::rd {
namespace {

namespace jf = journal_format;

std::string quoted(const std::string& name) { return "'" + printableName(name) + "'"; }

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::array<char, 4> two{};
    std::snprintf(two.data(), two.size(), "%02x", bytes[i]);
    if (i > 0) out += (i % 16 == 0) ? "\n                    " : " ";
    out += two.data();
  }
  return out;
}

std::string hex32(std::uint32_t v) {
  std::array<char, 12> text{};
  std::snprintf(text.data(), text.size(), "0x%08x", v);
  return text.data();
}

std::string identity(const jf::FileId& id) {
  std::string out = "inode " + std::to_string(id.inode);
  if (!id.linkTarget.empty()) {
    out += ", a link to " + quoted(id.linkTarget) + " (inode " + std::to_string(id.targetInode) + ")";
  }
  return out;
}

std::string content(const jf::Content& c) {
  if (c.size == ~std::uint64_t{0}) return "no content (not a readable file)";
  return std::to_string(c.size) + " bytes, CRC-32 " + hex32(c.crc);
}

struct Printer {
  std::ostream& out;
  bool v2;

  void operator()(const jf::ReplacedFile& r) const {
    out << "replaced file " << quoted(r.dosName) << "\n"
        << "  host name       " << quoted(r.host) << "\n"
        << "  backup          " << quoted(r.backup)
        << (r.backupWasThere ? " (an earlier run's, taken as the original)" : "") << "\n"
        << "  copy written to " << quoted(r.temporary) << "\n"
        << "  original        " << (r.originalExisted ? "existed" : "none before the run");
    if (v2) out << "; " << identity(r.original) << "; " << content(r.content);
    out << "\n";
  }
  void operator()(const jf::Car& r) const {
    out << "car " << quoted(r.dosName) << "\n"
        << "  host name       " << quoted(r.host) << "\n";
    if (v2) out << "  file            " << identity(r.car) << "\n";
    out << "  own values      " << hex(r.setupValues) << "\n";
    if (v2) out << "  mandated values " << hex(r.mandated) << "\n";
  }
  void operator()(const jf::Launch& r) const {
    out << "game started    process " << r.pid << ", start time " << r.startTime << "\n";
  }
  void operator()(const jf::Package& r) const {
    out << "results package " << quoted(r.dosName) << "\n"
        << "  host name       " << quoted(r.host) << "\n"
        << "  written to      " << quoted(r.temporary) << "\n";
  }
  void operator()(const jf::PackageDone& r) const { out << "package complete " << quoted(r.host) << "\n"; }
  void operator()(const jf::CopyMade& r) const {
    out << "event's copy of " << quoted(r.host) << ": inode " << r.inode << "; " << content(r.content) << "\n";
  }
};

void printJournal(const jf::Journal& journal, std::ostream& out) {
  out << "journal version " << journal.version << "\n";
  if (!journal.header) {
    out << "no header: nothing to undo\n";
    return;
  }
  const auto& h = *journal.header;
  out << "settings        TRACKS " << quoted(h.tracksDir) << ", CARS " << quoted(h.carsDir) << ", race CFG "
      << quoted(h.cfgName) << "\n";
  if (journal.version == jf::version) {
    out << "game directory  " << quoted(h.path) << " (device " << h.device << ", inode " << h.inode << ", "
        << (h.inodesKept ? "inodes kept" : "inodes not kept") << ")\n";
  }
  for (std::size_t i = 0; i < journal.records.size(); ++i) {
    out << "record " << i + 1 << ": ";
    std::visit(Printer{out, journal.version == jf::version}, journal.records[i]);
  }
  if (journal.droppedLast) out << "(its last append was cut short: the change it describes never began)\n";
}

// Where each journal begins: the magic and a known version followed by a frame. The first
// journal begins at 0 whatever it holds.
std::vector<std::size_t> journalStarts(ByteSpan bytes) {
  std::vector<std::size_t> starts = {0};
  const Bytes opening = jf::encodeOpening(jf::Header{});
  const std::size_t marker = jf::magic.size() + 2 + 4;  // magic, version, a frame's mark
  for (std::size_t at = 1; at + marker <= bytes.size(); ++at) {
    if (std::equal(opening.begin(), opening.begin() + static_cast<std::ptrdiff_t>(marker),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      starts.push_back(at);
    }
  }
  return starts;
}

}  // namespace

bool printJournals(ByteSpan bytes, std::ostream& out, std::ostream& err) {
  const auto starts = journalStarts(bytes);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    if (i > 0) out << "\n";
    auto decoded = jf::decode(bytes.subspan(starts[i], end - starts[i]));
    if (const auto* bad = std::get_if<jf::Unreadable>(&decoded)) {
      err << "gridlog-rd: the journal at byte " << starts[i] << " cannot be read: " << bad->reason << "\n";
      return false;
    }
    printJournal(std::get<jf::Journal>(decoded), out);
  }
  return true;
}

int journalShow(const std::string& path, std::ostream& out, std::ostream& err) {
  auto read = whole_files::readFile(path, maxJournalFileLength);
  if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    err << "gridlog-rd: the journal '" << path << "' has " << read.length
        << " bytes, more than such a file can have (at most " << maxJournalFileLength << ")\n";
    return 2;
  }
  if (read.outcome != whole_files::FileRead::Outcome::read) {
    err << "gridlog-rd: the journal '" << path << "' cannot be read: " << read.reason << "\n";
    return 2;
  }
  return printJournals(read.bytes, out, err) ? 0 : 2;
}

}  // namespace gridlog::rd
