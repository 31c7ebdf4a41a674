// The parts of the file operations that need no host call, the same on every host: written
// over the operations of files_posix.cpp and files_win32.cpp.
#include "platform/files.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/durable.h"

namespace gridlog::files {

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      hostPath_(std::move(other.hostPath_)),
      lengthAtOpen_(std::exchange(other.lengthAtOpen_, std::nullopt)),
      idAtOpen_(std::exchange(other.idAtOpen_, std::nullopt)),
      error_(std::exchange(other.error_, 0)),
      facts_(std::move(other.facts_)) {}

std::optional<File> File::openReadWrite(std::string_view dosName, KeptListings& kept) {
  return openExisting(dosName, true, kept);
}
std::optional<File> File::openReadOnly(std::string_view dosName, KeptListings& kept) {
  return openExisting(dosName, false, kept);
}

bool File::failed(int error) {
  error_ = error != 0 ? error : EIO;
  return false;
}

std::optional<std::vector<std::uint8_t>> readWhole(std::string_view dosName, KeptListings& kept) {
  auto file = File::openReadOnly(dosName, kept);
  if (!file) return std::nullopt;
  auto size = file->length();
  if (!size) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
  auto got = file->read(bytes);
  if (!got || *got != bytes.size()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> readTextLines(std::string_view dosName, KeptListings& kept) {
  auto bytes = readWhole(dosName, kept);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  // A last line whose LF was lost (a file cut after its CR) still ends at its CR.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool writeTextLines(std::string_view dosName, std::string_view newFileDosName, const std::vector<std::string>& lines,
                    KeptListings& kept) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  const std::string target = resolveDosPath(dosName, kept);
  // The first free of the new file's names: whatever stands under one (the driver's own file,
  // a link) is never touched, never written through.
  std::string fresh;
  for (int number = 0; number < newFileNames && fresh.empty(); ++number) {
    std::string name(newFileDosName);
    if (number > 0) name += std::to_string(number);
    std::string host = resolveDosPath(name, kept);
    if (hostFileKind(host, kept) == HostFileKind::missing) fresh = std::move(host);
  }
  if (fresh.empty()) return false;
  auto file = File::createNewHost(fresh, kept);
  if (!file) return false;
  // On the disk before it takes the name: a power loss leaves the old file or the new one,
  // whole, never an empty one.
  bool ok = file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) && file->sync();
  ok = file->close() && ok;
  // The old file goes only when the new one is complete: a full disk costs nothing.
  if (ok) ok = replaceHostFile(fresh, target, kept);
  if (!ok) {
    removeHostFile(fresh, kept);
    return false;
  }
  // Either file under the name is whole, so a directory that cannot be synced fails nothing
  // (on Windows the replacing rename is written through and there is no directory to sync).
  durable::syncDirectoryOf(target);
  return true;
}

}  // namespace gridlog::files
