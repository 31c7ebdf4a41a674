// The run's journal, gridlog.jnl: how to undo every change the run makes to the game files,
// written down before the change begins, with what makes each changed file itself, so that the
// next start acts only on the files this run changed.
//
// Version 2 (written; little-endian):
//   journal  = magic:8 "GRIDLOGJ" version:u16 append*
//   append   = frame+ frame+                 (the same frames twice, one after the other)
//   frame    = mark:4 "\xA7GJF" serial:u32 kind:u8 length:u32 payload:length crc:u32
//              (crc: CRC-32 of mark to payload; serial counts the frames from 0, the header)
//   text     = n:u16 bytes:n                        (a host path or a DOS name, plain bytes)
//   fileId   = inode:u64 linkTarget:text targetInode:u64
//              (lstat's inode, 0 where the file system keeps none; a link's own text and the
//               inode of the file it leads to; an empty text for a file that is no link; on
//               Windows the low half of the 128-bit file id)
//   payloads, by kind:
//     1 header        tracksDir:text carsDir:text cfgName:text      (the run's resolved settings)
//                     device:u64 inode:u64 path:text (the game directory "." and its absolute path)
//                     inodesKept:u8 (its file system keeps inode numbers)
//     2 replaced file dosName:text host:text (the original's name, which the copy takes)
//                     originalExisted:u8 backup:text
//                     backupWasThere:u8 (an earlier run's backup, taken as the original)
//                     temporary:text (the event's copy is written there first)
//                     original:fileId size:u64 crc:u32 (of the original's first bytes, up to
//                     contentLimit: a link's target's)
//                     keptOriginal:text (empty but with an earlier run's backup: the file under
//                     the original's name is renamed there, to the backup's name with ".old"
//                     for ".bak", before the copy takes the name; in version 1 it is present
//                     only when not empty)
//     3 car           dosName:text host:text setupValues:32 bytes (offsets 31 to 62 as read)
//                     car:fileId mandated:32 bytes (what the run writes there)
//     4 launch        pid:u32 startTime:u64 (clock ticks after boot, as /proc/PID/stat has it)
//     5 package       dosName:text host:text (the announced name) temporary:text
//     6 package done  host:text (the package took its announced name)
//     7 copy made     host:text (the replaced file's name) inode:u64 size:u64 crc:u32 (of the
//                     event's copy, recorded before it takes that name)
// A u8 flag is 0 or 1.
//
// Windows' file ids have 128 bits. Their high halves follow a payload's fields above, as its
// wide tail, only where one of them is not 0 (so a POSIX run's bytes, whose ids have 64 bits,
// are as they were):
//   header wide tail       inodeHigh:u64
//   replaced file's        original.inodeHigh:u64 original.targetInodeHigh:u64
//   car's                  car.inodeHigh:u64 car.targetInodeHigh:u64
//   copy made's            inodeHigh:u64
//
// Every frame that passes its checksum is taken, wherever it stands: a damaged copy is passed
// over by finding the next mark, and its twin gives the record. A frame is missing only where
// both of its copies are damaged: a missing serial below the last one found makes the journal
// unreadable, while missing frames at its end are an append the run died writing (the change
// it describes never began). A journal that ends before its header frame holds nothing to undo.
//
// Version 1 (the previous release, read only): the same magic, version 1, then frames of
// kind:u8 length:u32 payload crc:u32, each once, with the header of kinds 1 to 6 above without
// the directory's identity, the fileIds, the content and the mandated values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "format/game.h"
#include "util/byte_reader.h"

namespace gridlog::journal_format {

constexpr std::array<std::uint8_t, 8> magic = {'G', 'R', 'I', 'D', 'L', 'O', 'G', 'J'};
constexpr std::uint16_t version = 2;
constexpr std::uint16_t previousVersion = 1;
// No record holds more than a few paths of a few hundred bytes each.
constexpr std::uint32_t maxPayloadLength = 16 * 1024;
// The original's content is checked by its length and the CRC-32 of its first bytes up to
// this many: the race CFG file's largest, and more than any track text of an event holds.
constexpr std::size_t contentLimit = 65536;

// The largest journal a run writes: its header, two replaced files (each with its copy's
// record), 40 cars, the launch, the package and its completion, each frame twice. A larger
// file is no run's journal and is refused before it is read.
constexpr std::size_t maxFramesOfARun = 1 + 2 * 2 + 40 + 1 + 2;
constexpr std::size_t frameOverhead = 4 + 4 + 1 + 4 + 4;
constexpr std::size_t maxJournalSize = 10 + 2 * maxFramesOfARun * (frameOverhead + maxPayloadLength);

struct Header {
  std::string tracksDir;
  std::string carsDir;
  std::string cfgName;
  // The game directory the run worked in. Version 1 has none: all zero and empty.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string path;
  bool inodesKept = false;
  std::uint64_t inodeHigh = 0;  // the high half of the directory's 128-bit id (Windows)
  bool operator==(const Header&) const = default;
};

// What makes a file itself: lstat's inode (a link is its own file), and for a link its text and
// the inode of the file it leads to. All zero where the file system keeps no inode numbers.
struct FileId {
  std::uint64_t inode = 0;
  std::string linkTarget;
  std::uint64_t targetInode = 0;
  // The high halves of Windows' 128-bit file ids; 0 on POSIX.
  std::uint64_t inodeHigh = 0;
  std::uint64_t targetInodeHigh = 0;
  bool operator==(const FileId&) const = default;
};

// A file's content as the next start checks it: its length and the CRC-32 of its first bytes.
struct Content {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const Content&) const = default;
};

struct ReplacedFile {
  std::string dosName;
  std::string host;
  bool originalExisted = false;
  std::string backup;
  bool backupWasThere = false;
  std::string temporary;
  FileId original;
  Content content;
  std::string keptOriginal;  // empty: none
  bool operator==(const ReplacedFile&) const = default;
};

struct Car {
  std::string dosName;
  std::string host;
  std::array<std::uint8_t, game::carSetupValuesSize> setupValues{};  // the car file's layout: format/game.h
  FileId car;
  std::array<std::uint8_t, game::carSetupValuesSize> mandated{};
  bool operator==(const Car&) const = default;
};

struct Launch {
  std::uint32_t pid = 0;
  std::uint64_t startTime = 0;
  bool operator==(const Launch&) const = default;
};

struct Package {
  std::string dosName;
  std::string host;
  std::string temporary;
  bool operator==(const Package&) const = default;
};

struct PackageDone {
  std::string host;
  bool operator==(const PackageDone&) const = default;
};

struct CopyMade {
  std::string host;
  std::uint64_t inode = 0;
  Content content;
  std::uint64_t inodeHigh = 0;
  bool operator==(const CopyMade&) const = default;
};

using Record = std::variant<ReplacedFile, Car, Launch, Package, PackageDone, CopyMade>;

// The opening of a journal: magic, version and the header frame (serial 0), twice.
Bytes encodeOpening(const Header& header);
// One append: the records' frames, numbered from `firstSerial`, then the same frames again.
Bytes encodeAppend(const std::vector<Record>& records, std::uint32_t firstSerial);
// One frame, once (tests build damaged journals from it).
Bytes encodeFrame(const Record& record, std::uint32_t serial);

struct Journal {
  std::uint16_t version = journal_format::version;
  // Nothing when the journal ends before its header frame is whole: nothing to undo.
  std::optional<Header> header;
  std::vector<Record> records;
  bool droppedLast = false;  // the last append was cut short: its missing frames are dropped
};

// Why a journal cannot be read, in the words of the message that names it.
struct Unreadable {
  std::string reason;
};

std::variant<Journal, Unreadable> decode(ByteSpan bytes);

// The previous release's journal, for the tests of its reading.
namespace v1 {
Bytes encodeOpening(const Header& header);
Bytes encodeRecord(const Record& record);
}  // namespace v1

}  // namespace gridlog::journal_format
