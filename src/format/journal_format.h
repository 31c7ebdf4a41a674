// The run's journal, gridlog.jnl: how to undo every change the run makes to the game files,
// written down before the change begins.
//
//   journal  = magic:8 "GRIDLOGJ" version:u16 frame*                   (little-endian)
//   frame    = kind:u8 length:u32 payload:length crc:u32   (CRC-32 of kind, length, payload)
//   text     = n:u16 bytes:n                        (a host path or a DOS name, plain bytes)
//   payloads, by kind:
//     1 header        tracksDir:text carsDir:text cfgName:text      (the run's resolved settings)
//     2 replaced file dosName:text host:text (the original's name, which the copy takes)
//                     originalExisted:u8 backup:text
//                     backupWasThere:u8 (an earlier run's backup, taken as the original)
//                     temporary:text (the event's copy is written there first)
//                     [keptOriginal:text] (present only with an earlier run's backup: the file
//                     under the original's name is renamed there, to the backup's name with
//                     ".old" for ".bak", before the copy takes the name)
//     3 car           dosName:text host:text setupValues:32 bytes (offsets 31 to 62 as read)
//     4 launch        pid:u32 startTime:u64 (clock ticks after boot, as /proc/PID/stat has it)
//     5 package       dosName:text host:text (the announced name) temporary:text
//     6 package done  host:text (the package took its announced name)
// A u8 flag is 0 or 1.
//
// The first frame is the header. A frame cut short, or failing its checksum, at the end of the
// journal is dropped: the run died while it wrote that frame, before the change it describes
// began. Anywhere else a bad frame makes the journal unreadable. A journal that ends inside its
// magic, its version or its header frame holds nothing to undo (the run died creating it).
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
constexpr std::uint16_t version = 1;
// No record holds more than a few paths of a few hundred bytes each.
constexpr std::uint32_t maxPayloadLength = 16 * 1024;

struct Header {
  std::string tracksDir;
  std::string carsDir;
  std::string cfgName;
  bool operator==(const Header&) const = default;
};

struct ReplacedFile {
  std::string dosName;
  std::string host;
  bool originalExisted = false;
  std::string backup;
  bool backupWasThere = false;
  std::string temporary;
  std::string keptOriginal;  // empty: none
  bool operator==(const ReplacedFile&) const = default;
};

struct Car {
  std::string dosName;
  std::string host;
  std::array<std::uint8_t, game::carSetupValuesSize> setupValues{};  // the car file's layout: format/game.h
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

using Record = std::variant<ReplacedFile, Car, Launch, Package, PackageDone>;

// The opening of a journal: magic, version and the header frame.
Bytes encodeOpening(const Header& header);
// One frame.
Bytes encodeRecord(const Record& record);

struct Journal {
  // Nothing when the journal ends before its header frame is whole: nothing to undo.
  std::optional<Header> header;
  std::vector<Record> records;
  bool droppedLast = false;  // the last frame was cut short or failed its checksum
};

// Why a journal cannot be read, in the words of the message that names it.
struct Unreadable {
  std::string reason;
};

std::variant<Journal, Unreadable> decode(ByteSpan bytes);

}  // namespace gridlog::journal_format
