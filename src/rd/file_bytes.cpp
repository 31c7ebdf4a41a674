#include "rd/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>

namespace gridlog::rd {

namespace fs = std::filesystem;

namespace {

FileRead unreadable(std::string reason) {
  FileRead result;
  result.reason = std::move(reason);
  return result;
}

std::string systemReason(const char* fallback) { return errno != 0 ? std::strerror(errno) : fallback; }

struct Closer {
  explicit Closer(int descriptor) : fd(descriptor) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() { ::close(fd); }
  int fd;
};

}  // namespace

FileRead readFileInto(const fs::path& path, std::uint64_t maxLength, Bytes& buffer) {
  // One open, then everything from the open file: a name that changes meanwhile cannot make the
  // check and the read see two files. O_NONBLOCK: a FIFO under the name must not wait for a
  // writer (the check below refuses it); O_NOCTTY: a terminal never becomes the tool's own.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return unreadable(systemReason("it cannot be opened"));
  const Closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unreadable(systemReason("its length cannot be told"));
  if (S_ISDIR(st.st_mode)) return unreadable(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  FileRead result;
  // The length of the file as it was opened: a sparse file of a terabyte is refused here.
  result.length = static_cast<std::uint64_t>(st.st_size);
  if (result.length > maxLength) {
    result.outcome = FileRead::Outcome::tooLong;
    return result;
  }
  // Straight into the kept buffer, in one read asking one byte more than the file had: a regular
  // file that gives fewer bytes than asked has ended. A file that grows meanwhile is read on,
  // never past one byte beyond the limit. The buffer only grows, so a season's packages are read
  // into memory that is neither given back nor cleared between files.
  constexpr std::size_t piece = 65536;
  const std::uint64_t room = maxLength + 1;
  if (buffer.size() < result.length + 1) buffer.resize(static_cast<std::size_t>(result.length) + 1);
  std::size_t got = 0;
  while (got < room) {
    if (got == buffer.size()) buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got + piece, room)));
    const auto space =
        std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room))).subspan(got);
    const ssize_t n = ::read(fd, space.data(), space.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(systemReason("a read failed"));
    }
    got += static_cast<std::size_t>(n);
    if (n == 0 || (static_cast<std::size_t>(n) < space.size() && got >= result.length)) break;
  }
  result.length = got;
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
