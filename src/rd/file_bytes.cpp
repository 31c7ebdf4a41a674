#include "rd/file_bytes.h"

#include <fstream>

namespace gridlog::rd {

std::optional<Bytes> readFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read straight into the bytes, not byte by byte: a Race Director checks a whole event's
  // packages (about 100 KB each) in one go. The file's size is only a first guess (one byte more,
  // so that the end shows in the first read); what arrives counts.
  constexpr std::size_t piece = 65536;
  auto expected = std::filesystem::file_size(path, ec);
  Bytes bytes(ec ? piece : static_cast<std::size_t>(expected) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + piece);
    in.read(reinterpret_cast<char*>(bytes.data() + got), static_cast<std::streamsize>(bytes.size() - got));
    got += static_cast<std::size_t>(in.gcount());
    if (!in) break;
  }
  bytes.resize(got);
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool writeFileBytes(const std::filesystem::path& path, ByteSpan bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace gridlog::rd
