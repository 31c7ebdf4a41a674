// The parts of whole files that need no host call: the same on every host.
#include "platform/whole_files.h"

namespace gridlog::whole_files {

FileRead readFile(const std::string& path, std::uint64_t maxLength) {
  Bytes bytes;
  FileRead result = readFileInto(path, maxLength, bytes);
  if (result.outcome == FileRead::Outcome::read) {
    bytes.resize(static_cast<std::size_t>(result.length));
    result.bytes = std::move(bytes);
  }
  return result;
}

}  // namespace gridlog::whole_files
