/*
 * Plays both ends of a terminal in memory. Output goes through write into the transcript and,
 * character by character, onto a grid of rows; input comes from one queue that the script calls
 * fill and the two read calls empty. Actions in the queue run at the next read, before its answer
 * is chosen. An echoed line passes through write as well, so it shows on the screen and in the
 * transcript.
 */
#include "testing/test_console.h"

#include <algorithm>
#include <stdexcept>

namespace gridlog::testing {

// Every row is kept exactly 80 characters long, which lets put index any column without a check.
TestConsole::TestConsole() { screen_.fill(std::string(columns, ' ')); }

TestConsole& TestConsole::line(std::string text) {
  script_.emplace_back(std::move(text));
  return *this;
}

TestConsole& TestConsole::key(int k) {
  script_.emplace_back(k);
  return *this;
}

TestConsole& TestConsole::keys(const std::string& ks) {
  // The cast keeps characters above 127 as positive codes where char is signed.
  for (char c : ks) key(static_cast<unsigned char>(c));
  return *this;
}

TestConsole& TestConsole::then(std::function<void()> action) {
  script_.emplace_back(std::move(action));
  return *this;
}

TestConsole& TestConsole::strictScript(ScriptReport report) {
  strict_ = report;
  return *this;
}

void TestConsole::clearScreen() {
  screen_.fill(std::string(columns, ' '));
  row_ = column_ = 0;
  pendingWrap_ = false;
  ++clears_;
}

void TestConsole::moveTo(int r, int c) {
  // Positions are 1-based outside and 0-based inside; moveTo(0, 99) lands on row 1, column 80.
  row_ = std::clamp(r, 1, rows) - 1;
  column_ = std::clamp(c, 1, columns) - 1;
  pendingWrap_ = false;
}

void TestConsole::clearToEndOfRow() {
  for (int c = column_; c < columns; ++c) screen_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(c)] = ' ';
}

void TestConsole::newline() {
  pendingWrap_ = false;
  column_ = 0;
  if (row_ == rows - 1) {
    for (std::size_t r = 0; r + 1 < rows; ++r) screen_[r] = screen_[r + 1];
    screen_[rows - 1] = std::string(columns, ' ');
  } else {
    ++row_;
  }
}

void TestConsole::put(char c) {
  if (c == '\n') {
    newline();
    return;
  }
  if (c == '\r') {
    column_ = 0;
    pendingWrap_ = false;
    return;
  }
  // A full row waits for its next character. A line break after 80 characters therefore moves down
  // one row, not two.
  if (pendingWrap_) newline();
  screen_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
  if (column_ == columns - 1) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void TestConsole::write(std::string_view text) {
  transcript_.append(text);
  for (char c : text) put(c);
}

void TestConsole::runActions() {
  while (!script_.empty() && std::holds_alternative<std::function<void()>>(script_.front())) {
    auto action = std::get<std::function<void()>>(script_.front());
    // The action leaves the queue before it runs, so one that reads the console itself does not
    // meet itself again.
    script_.pop_front();
    action();
  }
}

std::nullopt_t TestConsole::endOfInput() {
  constexpr int runawayReads = 500;
  // Line and key reads share the count: 500 of them get the end of input, and the 501st throws.
  if (++endOfInputReads_ > runawayReads) throw std::logic_error("the tool keeps reading after the end of its input");
  return std::nullopt;
}

std::optional<std::string> TestConsole::readLine() {
  runActions();
  if (script_.empty()) return endOfInput();
  auto entry = script_.front();
  script_.pop_front();
  std::string text;
  if (auto* s = std::get_if<std::string>(&entry)) {
    text = *s;
  } else {
    if (strict_ != nullptr) {
      strict_("the tool reads a line where the script has the key " + std::to_string(std::get<int>(entry)));
    }
    text = std::string(1, static_cast<char>(std::get<int>(entry)));
  }
  write(text);
  write("\n");
  return text;
}

std::optional<int> TestConsole::readKey() {
  runActions();
  if (script_.empty()) return endOfInput();
  auto entry = script_.front();
  script_.pop_front();
  if (auto* k = std::get_if<int>(&entry)) return *k;
  const auto& s = std::get<std::string>(entry);
  if (strict_ != nullptr) strict_("the tool reads a key where the script has the line \"" + s + "\"");
  // An empty line stands for Enter alone. Of a longer one only the first character is used, and
  // the rest is dropped with the entry.
  return s.empty() ? '\r' : static_cast<unsigned char>(s[0]);
}

std::string TestConsole::row(int n) const {
  // A row outside 1 to 25 makes at() throw; row 0 wraps to a huge index and is caught too.
  std::string r = screen_.at(static_cast<std::size_t>(n - 1));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

std::string TestConsole::screen() const {
  std::string out;
  for (int r = 1; r <= rows; ++r) out += row(r) + "\n";
  return out;
}

}  // namespace gridlog::testing
