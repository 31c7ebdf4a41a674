#include "rd/file_bytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace gridlog::rd {

namespace fs = std::filesystem;

namespace {

FileRead unreadable(std::string reason) {
  FileRead result;
  result.reason = std::move(reason);
  return result;
}

std::string systemReason(const char* fallback) { return errno != 0 ? std::strerror(errno) : fallback; }

}  // namespace

FileRead readFileInto(const fs::path& path, std::uint64_t maxLength, Bytes& buffer) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return unreadable(ec.message());
  if (fs::is_directory(status)) return unreadable(std::strerror(EISDIR));
  if (!fs::is_regular_file(status)) return unreadable("not a regular file");
  errno = 0;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return unreadable(systemReason("it cannot be opened"));
  FileRead result;
  // The length of the file as it was opened: a sparse file of a terabyte is refused here.
  std::streamoff end = in.tellg();
  if (end < 0 || !in.seekg(0)) return unreadable(systemReason("its length cannot be told"));
  result.length = static_cast<std::uint64_t>(end);
  if (result.length > maxLength) {
    result.outcome = FileRead::Outcome::tooLong;
    return result;
  }
  // Read straight into the bytes, not byte by byte: a Race Director checks a whole event's
  // packages (about 100 KB each) in one go. There is room for one byte more than the file had,
  // so that its end shows in the first read; a file that grows meanwhile is read on, but never
  // past one byte beyond the limit.
  constexpr std::size_t piece = 65536;
  const std::uint64_t room = maxLength + 1;
  if (buffer.size() < result.length + 1) buffer.resize(static_cast<std::size_t>(result.length) + 1);
  std::size_t got = 0;
  while (in && got < room) {
    if (got == buffer.size()) buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got + piece, room)));
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room)) - got;
    in.read(reinterpret_cast<char*>(buffer.data() + got), static_cast<std::streamsize>(want));
    got += static_cast<std::size_t>(in.gcount());
  }
  result.length = got;
  if (in.bad()) return unreadable(systemReason("a read failed"));
  if (got > maxLength) {
    result.outcome = FileRead::Outcome::tooLong;
    return result;
  }
  result.outcome = FileRead::Outcome::read;
  return result;
}

FileRead readFileBytes(const fs::path& path, std::uint64_t maxLength) {
  Bytes bytes;
  FileRead result = readFileInto(path, maxLength, bytes);
  if (result.outcome == FileRead::Outcome::read) {
    bytes.resize(static_cast<std::size_t>(result.length));
    result.bytes = std::move(bytes);
  }
  return result;
}

CreateOutcome createFileBytes(const fs::path& path, ByteSpan bytes) {
  // "x": the name is created here or not at all; an existing link is not followed.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return errno == EEXIST ? CreateOutcome::exists : CreateOutcome::failed;
  // An empty span may hold no pointer at all, which fwrite must not be given.
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fclose(file) == 0 && written;
  if (written) return CreateOutcome::created;
  std::error_code ec;
  fs::remove(path, ec);
  return CreateOutcome::failed;
}

bool replaceFileBytes(const fs::path& path, ByteSpan bytes) {
  // The new file's name: the output's own, a random part against another run beside it.
  std::random_device seed;
  std::mt19937 random(seed());
  constexpr int attempts = 16;
  for (int i = 0; i < attempts; ++i) {
    std::array<char, 16> tag{};
    std::snprintf(tag.data(), tag.size(), ".%08x.new", static_cast<unsigned>(random()));
    fs::path fresh = path;
    fresh += tag.data();
    switch (createFileBytes(fresh, bytes)) {
      case CreateOutcome::exists:
        continue;
      case CreateOutcome::failed:
        return false;
      case CreateOutcome::created: {
        std::error_code ec;
        fs::rename(fresh, path, ec);
        if (!ec) return true;
        fs::remove(fresh, ec);
        return false;
      }
    }
  }
  return false;
}

}  // namespace gridlog::rd
