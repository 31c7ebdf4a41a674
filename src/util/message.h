// Message: one text that a program shows (a prompt, a refusal, a reason filled into one), named
// once where the code shows it.
//
// A Message is made only from a string literal, at compile time, and only by a declaration of
// the one form `constexpr Message name{"..."};`. So every text stands whole in one place, never
// put together from pieces at run time, and the message check (scripts/check_messages.py)
// finds each of them in the source and holds it against the README's and the manual page's
// lists, character for character.
#pragma once

#include <cstddef>
#include <string_view>

namespace gridlog {

class Message {
 public:
  template <std::size_t N>
  consteval explicit Message(const char (&text)[N]) : text_(text) {}

  constexpr const char* c_str() const { return text_; }
  constexpr std::string_view view() const { return text_; }
  constexpr operator std::string_view() const { return text_; }  // NOLINT(google-explicit-constructor)

 private:
  const char* text_;
};

}  // namespace gridlog
