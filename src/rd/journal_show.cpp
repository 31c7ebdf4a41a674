/*
 * Turns the bytes of one or more journals, laid end to end, into readable text. The file is read
 * whole and cut where a new journal opens; each piece is decoded and printed before the next one
 * is decoded, so the output keeps what came before a piece that cannot be read. Records go through
 * one visitor with an overload for each record type, and the journal's version decides how much is
 * shown of replaced files and cars. Names of files and links pass through one helper that makes
 * them printable.
 */
#include "rd/journal_show.h"

#include <algorithm>
#include <array>

#include "format/journal_format.h"
#include "format/plain_name.h"
#include "platform/whole_files.h"
#include "rd/event_commands.h"
#include "rd/rd_program.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

namespace jf = journal_format;

constexpr Message theJournal{"the journal"};
constexpr Message journalUnreadable{"gridlog-rd: the journal at byte %llu cannot be read: %s\n"};

constexpr Message versionLine{"journal version %d\n"};
constexpr Message noHeaderLine{"no header: nothing to undo\n"};
constexpr Message settingsLine{"settings        TRACKS '%s', CARS '%s', race CFG '%s'\n"};
constexpr Message directoryLine{"game directory  '%s' (device %llu, %s, %s)\n"};
constexpr Message inodesKept{"inodes kept"};
constexpr Message inodesNotKept{"inodes not kept"};
constexpr Message recordLine{"record %d: "};
constexpr Message cutShortLine{"(its last append was cut short: the change it describes never began)\n"};

constexpr Message replacedLines{
    "replaced file '%s'\n  host name       '%s'\n  backup          '%s'%s\n  copy written to '%s'\n  original        "
    "%s\n"};
constexpr Message earlierBackup{" (an earlier run's, taken as the original)"};
constexpr Message originalExisted{"existed"};
constexpr Message originalNone{"none before the run"};
constexpr Message originalFacts{"existed; %s; %s"};
constexpr Message keptOldLine{"  kept as        '%s' (the driver's file under the name)\n"};
constexpr Message fileInode{"inode %llu"};
// Windows' 128-bit file id where its high half is not 0, whole, as Windows' own tools print one.
constexpr Message wideFileId{"file id 0x%016llx%016llx"};
constexpr Message linkInode{"%s, a link to '%s' (%s)"};
constexpr Message contentFacts{"%llu bytes, CRC-32 %s"};
constexpr Message noContentFacts{"no content (not a readable file)"};
constexpr Message copyLine{"event's copy of '%s': %s; %s\n"};
constexpr Message carLines{"car '%s'\n  host name       '%s'\n"};
constexpr Message carFileLine{"  file            %s\n"};
constexpr Message ownValuesLine{"  own values      %s\n"};
constexpr Message mandatedValuesLine{"  mandated values %s\n"};
constexpr Message launchLine{"game started    process %llu, start time %llu\n"};
constexpr Message packageLines{"results package '%s'\n  host name       '%s'\n  written to      '%s'\n"};
constexpr Message packageDoneLine{"package complete '%s'\n"};

using ull = unsigned long long;

std::string shown(const std::string& name) { return printableName(name); }

// Takes 0 to 15 only: callers shift or mask their value down to four bits first. 10 gives 'a'.
char hexDigit(unsigned value) { return static_cast<char>(value < 10 ? '0' + value : 'a' + (value - 10)); }

// Two hexadecimal digits a byte, 16 bytes a line, the lines after the first under the first.
std::string hex(std::span<const std::uint8_t> bytes) {
  // The width of the labels that stand before the first byte ("  own values      " and "  mandated
  // values "), so the labels and this number must change together.
  constexpr std::size_t indent = 18;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A separator goes before every byte but the first, so the text never ends in a space. A car's
    // 32 bytes make two lines, the break falling before byte 16.
    if (i > 0) out += (i % 16 == 0) ? "\n" + std::string(indent, ' ') : " ";
    out += hexDigit(bytes[i] >> 4U);
    out += hexDigit(bytes[i] & 0xFU);
  }
  return out;
}

// Keeps leading zeros, so there are always eight digits: 0x1A comes out as 0x0000001a. The shift
// is signed so that it can drop to -4 and end the loop.
std::string hex32(std::uint32_t v) {
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out += hexDigit((v >> static_cast<unsigned>(shift)) & 0xFU);
  return out;
}

// A file's id as the journal holds it: the inode (the whole id on POSIX, the low half of
// Windows' 128-bit one), and the high half from the record's wide tail where it has one.
std::string idText(std::uint64_t inode, std::uint64_t inodeHigh) {
  if (inodeHigh == 0) return formatText(fileInode, static_cast<ull>(inode));
  return formatText(wideFileId, static_cast<ull>(inodeHigh), static_cast<ull>(inode));
}

// An empty link target means the file is no link, and its own id is enough. For a link both ids
// are given, the link's own first and then that of its target.
std::string identity(const jf::FileId& id) {
  if (id.linkTarget.empty()) return idText(id.inode, id.inodeHigh);
  return formatText(linkInode, idText(id.inode, id.inodeHigh).c_str(), shown(id.linkTarget).c_str(),
                    idText(id.targetInode, id.targetInodeHigh).c_str());
}

std::string content(const jf::Content& c) {
  // A size with all 64 bits set marks content that could not be read, so it has to be caught
  // before it is printed as a length.
  if (c.size == ~std::uint64_t{0}) return noContentFacts.c_str();
  return formatText(contentFacts, static_cast<ull>(c.size), hex32(c.crc).c_str());
}

// Prints one record; std::visit needs an overload here for each type a record can have. v2 is true
// when the journal has the current version. For replaced files and cars it gates the ids, contents
// and mandated values, which are otherwise left out.
struct Printer {
  std::ostream& out;
  bool v2;

  void operator()(const jf::ReplacedFile& r) const {
    std::string original = r.originalExisted ? originalExisted.c_str() : originalNone.c_str();
    // The id and content describe the original, so they are shown only where one existed; in other
    // cases the short wording chosen above stays.
    if (v2 && r.originalExisted)
      original = formatText(originalFacts, identity(r.original).c_str(), content(r.content).c_str());
    out << formatText(replacedLines, shown(r.dosName).c_str(), shown(r.host).c_str(), shown(r.backup).c_str(),
                      r.backupWasThere ? earlierBackup.c_str() : "", shown(r.temporary).c_str(), original.c_str());
    if (!r.keptOriginal.empty()) out << formatText(keptOldLine, shown(r.keptOriginal).c_str());
  }
  void operator()(const jf::Car& r) const {
    out << formatText(carLines, shown(r.dosName).c_str(), shown(r.host).c_str());
    if (v2) out << formatText(carFileLine, identity(r.car).c_str());
    out << formatText(ownValuesLine, hex(r.setupValues).c_str());
    if (v2) out << formatText(mandatedValuesLine, hex(r.mandated).c_str());
  }
  void operator()(const jf::Launch& r) const {
    out << formatText(launchLine, static_cast<ull>(r.pid), static_cast<ull>(r.startTime));
  }
  void operator()(const jf::Package& r) const {
    out << formatText(packageLines, shown(r.dosName).c_str(), shown(r.host).c_str(), shown(r.temporary).c_str());
  }
  void operator()(const jf::PackageDone& r) const { out << formatText(packageDoneLine, shown(r.host).c_str()); }
  void operator()(const jf::CopyMade& r) const {
    out << formatText(copyLine, shown(r.host).c_str(), idText(r.inode, r.inodeHigh).c_str(),
                      content(r.content).c_str());
  }
};

void printJournal(const jf::Journal& journal, std::ostream& out) {
  out << formatText(versionLine, static_cast<int>(journal.version));
  // Without a header the version and this one line are all that is printed: neither records nor
  // the note on a cut-short append follow.
  if (!journal.header) {
    out << noHeaderLine.c_str();
    return;
  }
  const auto& h = *journal.header;
  out << formatText(settingsLine, shown(h.tracksDir).c_str(), shown(h.carsDir).c_str(), shown(h.cfgName).c_str());
  // The directory's path, device and inode are printed only for a journal of the current version.
  if (journal.version == jf::version) {
    out << formatText(directoryLine, shown(h.path).c_str(), static_cast<ull>(h.device),
                      idText(h.inode, h.inodeHigh).c_str(), h.inodesKept ? inodesKept.c_str() : inodesNotKept.c_str());
  }
  for (std::size_t i = 0; i < journal.records.size(); ++i) {
    out << formatText(recordLine, static_cast<int>(i + 1));
    std::visit(Printer{out, journal.version == jf::version}, journal.records[i]);
  }
  if (journal.droppedLast) out << cutShortLine.c_str();
}

// Where each journal begins: the magic and a known version followed by a frame's mark. The
// first journal begins at 0 whatever it holds.
std::vector<std::size_t> journalStarts(ByteSpan bytes) {
  // Offset 0 is listed without a look at the bytes, so an empty file or one of foreign bytes still
  // reaches the decoder instead of passing as a file of no journals.
  std::vector<std::size_t> starts = {0};
  // Encoded with an empty header just to get the bytes at the front; whatever comes after the
  // marker is not compared.
  const Bytes opening = jf::encodeOpening(jf::Header{});
  const std::size_t marker = jf::magic.size() + 2 + 4;  // magic, version, a frame's mark
  // Every offset is tried, as nothing here tells how long a journal is. The bound keeps the
  // comparison inside the bytes: a marker of 14 in 500 bytes would be tried last at 486. A file
  // shorter than that is not searched at all.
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
    // A journal runs to the start of the next one, the last to the end of the bytes: starts 0 and
    // 300 in 500 bytes give lengths of 300 and 200.
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    if (i > 0) out << "\n";
    auto decoded = jf::decode(bytes.subspan(starts[i], end - starts[i]));
    if (const auto* bad = std::get_if<jf::Unreadable>(&decoded)) {
      // The offset is where this journal begins in the file, not the place inside it that failed.
      // Journals after it are not tried.
      err << formatText(journalUnreadable, static_cast<ull>(starts[i]), bad->reason.c_str());
      return false;
    }
    printJournal(std::get<jf::Journal>(decoded), out);
  }
  return true;
}

int journalShow(const std::string& path, std::ostream& out, std::ostream& err) {
  auto read = whole_files::readFile(path, maxJournalFileLength);
  // A file that could not be read and a journal that could not be decoded end in the same exit
  // code; the text on err tells them apart.
  if (reportUnread(read, theJournal, path, maxJournalFileLength, err)) return refused;
  return printJournals(read.bytes, out, err) ? 0 : refused;
}

}  // namespace gridlog::rd
