// The field list format: the game's list of the car files that make up one division's field.
//
// No header; from byte 0 on, entries directly one behind the other (little-endian):
//   entry = n:u32  name:n bytes      (only the low 16 bits of n are used)
// The name may end with a NUL inside its n bytes; the next entry starts n bytes after the
// name's start all the same. The first carCount entries are read, the rest ignored. A name
// fits the 13-byte carFileName: 1 <= n <= 13, and 13 bytes must end with their NUL.
#pragma once

#include <string>
#include <vector>

#include "util/byte_reader.h"

namespace gridlog {

struct FieldListEntries {
  std::vector<std::string> names;  // lower-cased
  std::string fault;               // empty when the list is good
};

// The first `count` names of a field list's bytes, or the fault that refuses the list.
FieldListEntries parseFieldList(ByteSpan bytes, int count);

}  // namespace gridlog
