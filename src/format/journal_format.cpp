#include "format/journal_format.h"

#include <algorithm>
#include <span>

#include "util/crc32.h"
#include "util/format_text.h"

namespace gridlog::journal_format {
namespace {

enum class Kind : std::uint8_t { header = 1, replacedFile = 2, car = 3, launch = 4, package = 5, packageDone = 6 };

constexpr std::size_t versionAt = magic.size();
constexpr std::size_t framesAt = versionAt + 2;
constexpr std::size_t framePrefixSize = 5;  // kind, length
constexpr std::size_t crcSize = 4;

// Why a journal cannot be read, filled into the tool's refusal of it.
constexpr Message notAJournal{"it is not a journal of GRIDLOG"};
constexpr Message unknownVersion{"its version %d is not known"};
constexpr Message damagedRecord{"a record of it is damaged"};
constexpr Message failedChecksum{"a record before its last one fails its checksum"};
constexpr Message noHeader{"it does not begin with its header"};

void appendText(Bytes& out, const std::string& text) {
  appendLe16(out, static_cast<std::uint16_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void appendLe64(Bytes& out, std::uint64_t v) {
  appendLe32(out, static_cast<std::uint32_t>(v));
  appendLe32(out, static_cast<std::uint32_t>(v >> 32));
}

Bytes frame(Kind kind, const Bytes& payload) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(kind));
  appendLe32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  appendLe32(out, crc32(out));
  return out;
}

struct Encoder {
  Bytes operator()(const ReplacedFile& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    p.push_back(r.originalExisted ? 1 : 0);
    appendText(p, r.backup);
    p.push_back(r.backupWasThere ? 1 : 0);
    appendText(p, r.temporary);
    if (!r.keptOriginal.empty()) appendText(p, r.keptOriginal);
    return frame(Kind::replacedFile, p);
  }
  Bytes operator()(const Car& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    p.insert(p.end(), r.setupValues.begin(), r.setupValues.end());
    return frame(Kind::car, p);
  }
  Bytes operator()(const Launch& r) const {
    Bytes p;
    appendLe32(p, r.pid);
    appendLe64(p, r.startTime);
    return frame(Kind::launch, p);
  }
  Bytes operator()(const Package& r) const {
    Bytes p;
    appendText(p, r.dosName);
    appendText(p, r.host);
    appendText(p, r.temporary);
    return frame(Kind::package, p);
  }
  Bytes operator()(const PackageDone& r) const {
    Bytes p;
    appendText(p, r.host);
    return frame(Kind::packageDone, p);
  }
};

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
    if (!b || *b > 1) ok_ = false;
    return b && *b == 1;
  }
  std::uint32_t u32() {
    auto v = reader_.u32();
    if (!v) ok_ = false;
    return v.value_or(0);
  }
  std::uint64_t u64() {
    std::uint64_t low = u32();
    std::uint64_t high = u32();
    return low | (high << 32);
  }
  void bytes(std::span<std::uint8_t> out) {
    auto got = reader_.take(out.size());
    if (!got) {
      ok_ = false;
      return;
    }
    std::copy(got->begin(), got->end(), out.begin());
  }
  bool atEnd() const { return reader_.atEnd(); }
  bool whole() const { return ok_ && reader_.atEnd(); }

 private:
  ByteReader reader_;
  bool ok_ = true;
};

std::optional<Header> headerFrom(ByteSpan payload) {
  PayloadReader r(payload);
  Header h;
  h.tracksDir = r.text();
  h.carsDir = r.text();
  h.cfgName = r.text();
  if (!r.whole()) return std::nullopt;
  return h;
}

std::optional<Record> recordFrom(Kind kind, ByteSpan payload) {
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
      if (!r.atEnd()) f.keptOriginal = r.text();
      record = f;
      break;
    }
    case Kind::car: {
      Car c;
      c.dosName = r.text();
      c.host = r.text();
      r.bytes(c.setupValues);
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
    case Kind::header:
      return std::nullopt;
  }
  if (!r.whole()) return std::nullopt;
  return record;
}

bool knownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(Kind::header) && kind <= static_cast<std::uint8_t>(Kind::packageDone);
}

}  // namespace

Bytes encodeOpening(const Header& header) {
  Bytes out(magic.begin(), magic.end());
  appendLe16(out, version);
  Bytes p;
  appendText(p, header.tracksDir);
  appendText(p, header.carsDir);
  appendText(p, header.cfgName);
  Bytes h = frame(Kind::header, p);
  out.insert(out.end(), h.begin(), h.end());
  return out;
}

Bytes encodeRecord(const Record& record) { return std::visit(Encoder{}, record); }

std::variant<Journal, Unreadable> decode(ByteSpan bytes) {
  Journal journal;
  const std::size_t magicPart = std::min(bytes.size(), magic.size());
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicPart), magic.begin())) {
    return Unreadable{notAJournal.c_str()};
  }
  if (bytes.size() < framesAt) return journal;
  const std::uint16_t found = le16At(bytes, versionAt).value_or(0);  // framesAt lies past it
  if (found != version) return Unreadable{formatText(unknownVersion, static_cast<int>(found))};

  std::size_t at = framesAt;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    const bool first = !journal.header.has_value();
    // A frame that runs past the end was being written when the run died.
    if (left < framePrefixSize) {
      journal.droppedLast = true;
      break;
    }
    const std::uint8_t kind = bytes[at];
    const std::uint32_t length = le32At(bytes, at + 1).value_or(0);  // within the frame prefix
    if (!knownKind(kind) || length > maxPayloadLength) {
      return Unreadable{damagedRecord.c_str()};
    }
    const std::size_t frameSize = framePrefixSize + length + crcSize;
    if (left < frameSize) {
      journal.droppedLast = true;
      break;
    }
    ByteSpan checked = bytes.subspan(at, framePrefixSize + length);
    const bool intact = crc32(checked) == le32At(bytes, at + framePrefixSize + length);
    const bool last = left == frameSize;
    if (!intact) {
      if (last) {
        journal.droppedLast = true;
        break;
      }
      return Unreadable{failedChecksum.c_str()};
    }
    ByteSpan payload = bytes.subspan(at + framePrefixSize, length);
    if (first) {
      auto header = kind == static_cast<std::uint8_t>(Kind::header) ? headerFrom(payload) : std::nullopt;
      if (!header) return Unreadable{noHeader.c_str()};
      journal.header = std::move(header);
    } else {
      auto record = recordFrom(static_cast<Kind>(kind), payload);
      if (!record) return Unreadable{damagedRecord.c_str()};
      journal.records.push_back(std::move(*record));
    }
    at += frameSize;
  }
  // Records with no header: only the header's frame was cut, and nothing follows it.
  return journal;
}

}  // namespace gridlog::journal_format
