// gridlog-rd journal show: a journal of the tool (gridlog.jnl) or the records its undo gave up
// (gridlog.lost) made readable, so that a driver or a Race Director can see what a refused
// journal asks for, or put a car's own setup values back by hand.
//
// Each record is printed on its own lines with every field; names through the printable form
// (a control byte as \xNN). A car's own 32 bytes (offsets 31 to 62 of the car file) and the
// mandated ones stand in hexadecimal. gridlog.lost holds whole journals one after another,
// each printed in turn.
#pragma once

#include <ostream>
#include <string>

#include "util/byte_reader.h"

namespace gridlog::rd {

// The largest file read: a journal is far smaller; gridlog.lost grows by one journal at most
// per run that gave up a record.
constexpr std::uint64_t maxJournalFileLength = std::uint64_t{64} << 20;

// The journals in `bytes` printed to `out`; false when one of them cannot be read (its reason
// printed to `err`, after the journals before it).
bool printJournals(ByteSpan bytes, std::ostream& out, std::ostream& err);

// The command: 0 when the file was read whole, 2 when it could not be read.
int journalShow(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace gridlog::rd
