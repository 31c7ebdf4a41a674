// FixedText: a text field of a fixed number of bytes, the last always a zero.
//
// The session's texts are DOS-era fields with binding capacities (an 8.3 name holds 12
// characters, a directory 65). Keeping them in fixed storage that cuts on assignment makes an
// overflow impossible by construction; callers that must not cut (a typed executable name, an
// event config name) ask `fits` first and refuse instead.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace gridlog {

constexpr char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), toLowerAscii);
  return out;
}

inline std::string upperAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), toUpperAscii);
  return out;
}

// N is the field's width in bytes, terminator included: FixedText<13> holds 12 characters.
template <std::size_t N>
class FixedText {
  static_assert(N >= 1);

 public:
  static constexpr std::size_t capacity = N - 1;

  FixedText() = default;
  explicit FixedText(std::string_view text) { assign(text); }

  static constexpr bool fits(std::string_view text) { return text.size() <= capacity; }

  // Keeps the first `capacity` characters of text; the rest is dropped. A zero inside the
  // text ends the field there, as it would in the fixed DOS record.
  FixedText& assign(std::string_view text) {
    bytes_.fill('\0');
    std::size_t n = std::min(text.size(), capacity);
    std::copy_n(text.begin(), n, bytes_.begin());
    return *this;
  }
  FixedText& operator=(std::string_view text) { return assign(text); }

  std::string_view view() const {
    auto end = std::find(bytes_.begin(), bytes_.end() - 1, '\0');
    return {bytes_.data(), static_cast<std::size_t>(end - bytes_.begin())};
  }
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return bytes_.data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return bytes_[0] == '\0'; }

  void lowerInPlace() { std::transform(bytes_.begin(), bytes_.end(), bytes_.begin(), toLowerAscii); }
  void upperInPlace() { std::transform(bytes_.begin(), bytes_.end(), bytes_.begin(), toUpperAscii); }

  // Raw access for fields filled byte by byte from a file (the last byte stays zero).
  std::array<char, N>& raw() { return bytes_; }
  const std::array<char, N>& raw() const { return bytes_; }

  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, N> bytes_{};
};

}  // namespace gridlog
