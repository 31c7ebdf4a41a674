/*
 * Turns a run's journal records into framed bytes and reads such bytes back. A journal is the
 * magic, a version and then frames, each with a kind, a length, a payload and a checksum.
 * encodeOpening and encodeAppend write each current frame twice under one serial; decodeV2 keeps
 * the first intact copy of each serial and rebuilds the header and records in serial order.
 * decodeV1 walks the older single-copy frames in sequence. headerPayload and Encoder set the field
 * order that headerFrom and recordFrom must mirror, so both sides change together.
 */
#include "format/journal_format.h"

#include <algorithm>
#include <map>
#include <span>

#include "util/crc32.h"
#include "util/format_text.h"

namespace gridlog::journal_format {
namespace {

// These numbers are stored in journals, so a value in use must keep its meaning. knownKind accepts
// the range from header to copyMade; a new kind goes at the end and moves that upper bound.
enum class Kind : std::uint8_t {
  header = 1,
  replacedFile = 2,
  car = 3,
  launch = 4,
  package = 5,
  packageDone = 6,
  copyMade = 7
};

constexpr std::size_t versionAt = magic.size();
constexpr std::size_t framesAt = versionAt + 2;
constexpr std::array<std::uint8_t, 4> frameMark = {0xA7, 'G', 'J', 'F'};
// The prefix is 13 bytes, so a frame with a payload of 20 bytes takes 13 + 20 + 4 = 37.
constexpr std::size_t v2PrefixSize = 4 + 4 + 1 + 4;  // mark, serial, kind, length
constexpr std::size_t v1PrefixSize = 5;              // kind, length
constexpr std::size_t crcSize = 4;

// Why a journal cannot be read, filled into the tool's refusal of it.
constexpr Message notAJournal{"it is not a journal of GRIDLOG"};
constexpr Message unknownVersion{"its version %d is not known"};
constexpr Message damagedRecord{"a record of it is damaged"};
constexpr Message failedChecksum{"a record before its last one fails its checksum"};
constexpr Message noHeader{"it does not begin with its header"};
constexpr Message damagedTwice{"a record of it is damaged in both its copies"};

// A 16-bit length and then the raw bytes with no terminator, as PayloadReader::text takes them
// back.
void appendText(Bytes& out, const std::string& text) {
  appendLe16(out, static_cast<std::uint16_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The low half goes first, the order PayloadReader::u64 expects.
void appendLe64(Bytes& out, std::uint64_t v) {
  appendLe32(out, static_cast<std::uint32_t>(v));
  appendLe32(out, static_cast<std::uint32_t>(v >> 32));
}

// The high halves of the inodes are not written here; appendWideTail puts them behind the record's
// other fields.
void appendFileId(Bytes& out, const FileId& id) {
  appendLe64(out, id.inode);
  appendText(out, id.linkTarget);
  appendLe64(out, id.targetInode);
}

struct Encoded {
  Kind kind;
  Bytes payload;
};

Bytes headerPayload(const Header& h, bool withIdentity) {
  Bytes p;
  appendText(p, h.tracksDir);
  appendText(p, h.carsDir);
  appendText(p, h.cfgName);
  if (withIdentity) {
    appendLe64(p, h.device);
    appendLe64(p, h.inode);
    appendText(p, h.path);
    p.push_back(h.inodesKept ? 1 : 0);
    // Left out when 0. headerFrom tells the two cases apart by whether bytes remain after the
    // flag, so this field has to stay last.
    if (h.inodeHigh != 0) appendLe64(p, h.inodeHigh);
  }
  return p;
}

// The high halves of a record's file id, after its fields, only where one is not 0.
void appendWideTail(Bytes& out, const FileId& id) {
  // One half that is not 0 is enough to write both, because wideTail reads either nothing or all
  // sixteen bytes.
  if (id.inodeHigh == 0 && id.targetInodeHigh == 0) return;
  appendLe64(out, id.inodeHigh);
  appendLe64(out, id.targetInodeHigh);
}

// A record's payload; `v2` adds what the previous release did not write.
struct Encoder {
  bool v2 = true;
  Encoded operator()(const ReplacedFile& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    p.push_back(r.originalExisted ? 1 : 0);
    appendText(p, r.backup);
    p.push_back(r.backupWasThere ? 1 : 0);
    appendText(p, r.temporary);
    if (v2) {
      appendFileId(p, r.original);
      appendLe64(p, r.content.size);
      appendLe32(p, r.content.crc);
      appendText(p, r.keptOriginal);
      appendWideTail(p, r.original);
    } else if (!r.keptOriginal.empty()) {
      // The older layout writes this field only when it is filled, and recordFrom looks for it
      // only if bytes remain. The current layout writes it even when empty, because there the wide
      // tail is the optional part behind it.
      appendText(p, r.keptOriginal);
    }
    return {Kind::replacedFile, p};
  }
  Encoded operator()(const Car& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    p.insert(p.end(), r.setupValues.begin(), r.setupValues.end());
    if (v2) {
      appendFileId(p, r.car);
      p.insert(p.end(), r.mandated.begin(), r.mandated.end());
      appendWideTail(p, r.car);
    }
    return {Kind::car, p};
  }
  Encoded operator()(const Launch& r) const {
    Bytes p;
    appendLe32(p, r.pid);
    appendLe64(p, r.startTime);
    return {Kind::launch, p};
  }
  Encoded operator()(const Package& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    appendText(p, r.temporary);
    return {Kind::package, p};
  }
  Encoded operator()(const PackageDone& r) const {
    Bytes p;
    appendText(p, r.host);
    return {Kind::packageDone, p};
  }
  Encoded operator()(const CopyMade& r) const {
    Bytes p;
    appendText(p, r.host);
    appendLe64(p, r.inode);
    appendLe64(p, r.content.size);
    appendLe32(p, r.content.crc);
    if (r.inodeHigh != 0) appendLe64(p, r.inodeHigh);
    return {Kind::copyMade, p};
  }
};

Bytes v2Frame(Kind kind, const Bytes& payload, std::uint32_t serial) {
  Bytes out(frameMark.begin(), frameMark.end());
  appendLe32(out, serial);
  out.push_back(static_cast<std::uint8_t>(kind));
  appendLe32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  // The checksum is worked out before its own four bytes are added, so it covers the mark, serial,
  // kind, length and payload. frameAt checks the same range.
  appendLe32(out, crc32(out));
  return out;
}

// With neither mark nor serial, a frame can be found only from the end of the one before it, so
// decodeV1 cannot step over damage.
Bytes v1Frame(Kind kind, const Bytes& payload) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(kind));
  appendLe32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  appendLe32(out, crc32(out));
  return out;
}

// A payload's fields, read through one bounds-checked cursor; any shortfall or byte left over
// makes the frame malformed.
class PayloadReader {
 public:
  explicit PayloadReader(ByteSpan payload) : reader_(payload) {}
  std::string text() {
    auto n = reader_.u16();
    auto bytes = n ? reader_.take(*n) : std::nullopt;
    if (!bytes) ok_ = false;
    return bytes ? textOf(*bytes) : std::string();
  }
  bool flag() {
    auto b = reader_.u8();
    // A byte other than 0 or 1 makes the payload malformed; it is not taken as true.
    if (!b || *b > 1) ok_ = false;
    return b && *b == 1;
  }
  std::uint32_t u32() {
    auto v = reader_.u32();
    if (!v) ok_ = false;
    return v.value_or(0);
  }
  std::uint64_t u64() {
    // Two statements fix the order of the reads; within one expression the compiler would be free
    // to read the high half first.
    std::uint64_t low = u32();
    std::uint64_t high = u32();
    return low | (high << 32);
  }
  void bytes(std::span<std::uint8_t> out) {
    auto got = reader_.take(out.size());
    if (!got) {
      // On a shortfall the target keeps what it held, and only ok_ tells of the failure.
      ok_ = false;
      return;
    }
    std::copy(got->begin(), got->end(), out.begin());
  }
  bool atEnd() const { return reader_.atEnd(); }
  FileId fileId() {
    FileId id;
    id.inode = u64();
    id.linkTarget = text();
    id.targetInode = u64();
    return id;
  }
  // The wide tail of a record's file id, where the payload holds one.
  void wideTail(FileId& id) {
    // The writer leaves the tail out when both high halves are 0, so its absence is no error and
    // the id's high fields stay as they were.
    if (atEnd()) return;
    id.inodeHigh = u64();
    id.targetInodeHigh = u64();
  }
  bool whole() const { return ok_ && reader_.atEnd(); }

 private:
  ByteReader reader_;
  // Once false it stays false. Callers can therefore read all fields in a row, with empty or zero
  // values after a failure, and ask whole() once at the end.
  bool ok_ = true;
};

std::optional<Header> headerFrom(ByteSpan payload, bool v2) {
  PayloadReader r(payload);
  Header h;
  h.tracksDir = r.text();
  h.carsDir = r.text();
  h.cfgName = r.text();
  if (v2) {
    h.device = r.u64();
    h.inode = r.u64();
    h.path = r.text();
    h.inodesKept = r.flag();
    if (!r.atEnd()) h.inodeHigh = r.u64();
  }
  if (!r.whole()) return std::nullopt;
  return h;
}

// Reads the fields in exactly the order Encoder writes them, with v2 choosing the layout. Both
// decoders have passed the kind through knownKind before they call this.
std::optional<Record> recordFrom(Kind kind, ByteSpan payload, bool v2) {
  PayloadReader r(payload);
  Record record;
  switch (kind) {
    case Kind::replacedFile: {
      ReplacedFile f;
      f.dosName = r.text();
      f.host = r.text();
      f.originalExisted = r.flag();
      f.backup = r.text();
      f.backupWasThere = r.flag();
      f.temporary = r.text();
      if (v2) {
        f.original = r.fileId();
        f.content.size = r.u64();
        f.content.crc = r.u32();
        f.keptOriginal = r.text();
        r.wideTail(f.original);
      } else if (!r.atEnd()) {
        f.keptOriginal = r.text();
      }
      record = f;
      break;
    }
    case Kind::car: {
      Car c;
      c.dosName = r.text();
      c.host = r.text();
      r.bytes(c.setupValues);
      if (v2) {
        c.car = r.fileId();
        r.bytes(c.mandated);
        r.wideTail(c.car);
      }
      record = c;
      break;
    }
    case Kind::launch: {
      Launch l;
      l.pid = r.u32();
      l.startTime = r.u64();
      record = l;
      break;
    }
    case Kind::package: {
      Package p;
      p.dosName = r.text();
      p.host = r.text();
      p.temporary = r.text();
      record = p;
      break;
    }
    case Kind::packageDone: {
      PackageDone d;
      d.host = r.text();
      record = d;
      break;
    }
    case Kind::copyMade: {
      // A version 1 journal with this kind is refused as damaged even when the frame's checksum
      // holds.
      if (!v2) return std::nullopt;
      CopyMade m;
      m.host = r.text();
      m.inode = r.u64();
      m.content.size = r.u64();
      m.content.crc = r.u32();
      if (!r.atEnd()) m.inodeHigh = r.u64();
      record = m;
      break;
    }
    // A header counts only as the first frame, which goes to headerFrom; anywhere later it makes
    // the journal unreadable.
    case Kind::header:
      return std::nullopt;
  }
  if (!r.whole()) return std::nullopt;
  return record;
}

bool knownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(Kind::header) && kind <= static_cast<std::uint8_t>(Kind::copyMade);
}

// The previous release's frames: one copy each, a bad frame tolerated only at the very end.
std::variant<Journal, Unreadable> decodeV1(ByteSpan bytes) {
  Journal journal;
  journal.version = previousVersion;
  std::size_t at = framesAt;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    // Until a header is stored, the frame at hand must be the header.
    const bool first = !journal.header.has_value();
    if (left < v1PrefixSize) {
      // Too few bytes for even a kind and a length, as a write cut short leaves them; the frames
      // before it still count.
      journal.droppedLast = true;
      break;
    }
    const std::uint8_t kind = bytes[at];
    const std::uint32_t length = le32At(bytes, at + 1).value_or(0);  // within the frame prefix
    // Tested before the length is used: a wild length would otherwise look like a last frame cut
    // short and be dropped instead of refused.
    if (!knownKind(kind) || length > maxPayloadLength) return Unreadable{damagedRecord.c_str()};
    const std::size_t frameSize = v1PrefixSize + length + crcSize;
    if (left < frameSize) {
      journal.droppedLast = true;
      break;
    }
    const bool intact = crc32(bytes.subspan(at, v1PrefixSize + length)) == le32At(bytes, at + v1PrefixSize + length);
    if (!intact) {
      // The frame ends exactly where the file does, so it is the last. A payload of 10 makes a
      // frame of 5 + 10 + 4 = 19 bytes: with 19 left it is dropped, with 20 or more the journal is
      // refused.
      if (left == frameSize) {
        journal.droppedLast = true;
        break;
      }
      return Unreadable{failedChecksum.c_str()};
    }
    ByteSpan payload = bytes.subspan(at + v1PrefixSize, length);
    if (first) {
      auto header = kind == static_cast<std::uint8_t>(Kind::header) ? headerFrom(payload, false) : std::nullopt;
      if (!header) return Unreadable{noHeader.c_str()};
      journal.header = std::move(header);
    } else {
      auto record = recordFrom(static_cast<Kind>(kind), payload, false);
      if (!record) return Unreadable{damagedRecord.c_str()};
      journal.records.push_back(std::move(*record));
    }
    at += frameSize;
  }
  return journal;
}

// A whole frame at `at` that passes its checksum: its serial, kind and payload.
struct Frame {
  std::uint32_t serial = 0;
  Kind kind = Kind::header;
  // A view into the bytes being decoded, valid only as long as they are.
  ByteSpan payload;
  std::size_t end = 0;
};

std::optional<Frame> frameAt(ByteSpan bytes, std::size_t at) {
  // The caller keeps at below the size, so the subtraction cannot wrap. The smallest frame, with
  // an empty payload, takes 17 bytes.
  if (bytes.size() - at < v2PrefixSize + crcSize) return std::nullopt;
  if (!std::equal(frameMark.begin(), frameMark.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
    return std::nullopt;
  }
  const std::uint32_t serial = le32At(bytes, at + 4).value_or(0);
  const std::uint8_t kind = bytes[at + 8];
  const std::uint32_t length = le32At(bytes, at + 9).value_or(0);
  if (!knownKind(kind) || length > maxPayloadLength) return std::nullopt;
  const std::size_t size = v2PrefixSize + length + crcSize;
  if (bytes.size() - at < size) return std::nullopt;
  // The checksum settles whether a mark really begins a frame, since the same four bytes can also
  // occur inside a payload.
  if (crc32(bytes.subspan(at, v2PrefixSize + length)) != le32At(bytes, at + v2PrefixSize + length)) {
    return std::nullopt;
  }
  return Frame{serial, static_cast<Kind>(kind), bytes.subspan(at + v2PrefixSize, length), at + size};
}

std::variant<Journal, Unreadable> decodeV2(ByteSpan bytes) {
  Journal journal;
  // Each serial's first copy that passes its checksum.
  std::map<std::uint32_t, Frame> frames;
  bool damagedAfterLast = false;
  std::size_t at = framesAt;
  while (at < bytes.size()) {
    if (auto frame = frameAt(bytes, at)) {
      // emplace leaves a serial that is already there alone, so an intact second copy changes
      // nothing.
      frames.emplace(frame->serial, *frame);
      // Damage with an intact frame behind it is no cut tail; the count of serials below decides
      // whether it cost a record.
      damagedAfterLast = false;
      at = frame->end;
      continue;
    }
    // Damaged or cut: the next frame begins at the next mark.
    damagedAfterLast = true;
    // The search starts one byte on, so a mark that has just failed is not found again. With no
    // further mark, at becomes the size and the loop ends.
    auto next = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end(), frameMark.begin(),
                            frameMark.end());
    at = static_cast<std::size_t>(next - bytes.begin());
  }
  // Set whenever unreadable bytes follow the last intact frame, even if they held only second
  // copies.
  journal.droppedLast = damagedAfterLast;
  // With no intact frame the result is a journal without a header, not a refusal. The return also
  // protects rbegin() below.
  if (frames.empty()) return journal;
  const std::uint32_t last = frames.rbegin()->first;
  // Serials run from 0 without gaps. If 0, 1 and 3 were found, there are 3 frames where last + 1
  // is 4, so both copies of 2 are lost.
  if (frames.size() != static_cast<std::size_t>(last) + 1) {
    return Unreadable{damagedTwice.c_str()};
  }
  // The map is ordered by serial, so the header comes first and the records follow in the order of
  // their serials.
  for (const auto& [serial, frame] : frames) {
    if (serial == 0) {
      auto header = frame.kind == Kind::header ? headerFrom(frame.payload, true) : std::nullopt;
      if (!header) return Unreadable{noHeader.c_str()};
      journal.header = std::move(header);
    } else {
      auto record = recordFrom(frame.kind, frame.payload, true);
      if (!record) return Unreadable{damagedRecord.c_str()};
      journal.records.push_back(std::move(*record));
    }
  }
  return journal;
}

}  // namespace

Bytes encodeOpening(const Header& header) {
  Bytes out(magic.begin(), magic.end());
  appendLe16(out, version);
  // The header holds serial 0, so the first record takes serial 1.
  Bytes frame = v2Frame(Kind::header, headerPayload(header, true), 0);
  out.insert(out.end(), frame.begin(), frame.end());
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

Bytes encodeFrame(const Record& record, std::uint32_t serial) {
  Encoded e = std::visit(Encoder{true}, record);
  return v2Frame(e.kind, e.payload, serial);
}

// The whole batch is written and then repeated, so records 4 and 5 lie as 4 5 4 5 and the two
// copies of a record are apart when the batch has several. A write cut short in the second pass
// loses no record. firstSerial must follow the last serial in the journal, because decodeV2
// refuses a gap.
Bytes encodeAppend(const std::vector<Record>& records, std::uint32_t firstSerial) {
  Bytes once;
  std::uint32_t serial = firstSerial;
  for (const auto& r : records) {
    Bytes frame = encodeFrame(r, serial++);
    once.insert(once.end(), frame.begin(), frame.end());
  }
  Bytes out = once;
  out.insert(out.end(), once.begin(), once.end());
  return out;
}

std::variant<Journal, Unreadable> decode(ByteSpan bytes) {
  // A file shorter than the magic is compared as far as it goes, so an empty file passes this
  // test.
  const std::size_t magicPart = std::min(bytes.size(), magic.size());
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicPart), magic.begin())) {
    return Unreadable{notAJournal.c_str()};
  }
  // Cut off before the first frame could begin: this gives a journal with no header and no
  // records, not a refusal.
  if (bytes.size() < framesAt) return Journal{};
  const std::uint16_t found = le16At(bytes, versionAt).value_or(0);  // framesAt lies past it
  if (found == version) return decodeV2(bytes);
  if (found == previousVersion) return decodeV1(bytes);
  return Unreadable{formatText(unknownVersion, static_cast<int>(found))};
}

namespace v1 {

// The older opening has a single header frame, without the identity fields headerFrom would read
// in the current version.
Bytes encodeOpening(const Header& header) {
  Bytes out(magic.begin(), magic.end());
  appendLe16(out, previousVersion);
  Bytes h = v1Frame(Kind::header, headerPayload(header, false));
  out.insert(out.end(), h.begin(), h.end());
  return out;
}

Bytes encodeRecord(const Record& record) {
  Encoded e = std::visit(Encoder{false}, record);
  return v1Frame(e.kind, e.payload);
}

}  // namespace v1

}  // namespace gridlog::journal_format
