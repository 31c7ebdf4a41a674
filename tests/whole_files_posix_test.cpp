// Whole files where only POSIX has the case: a FIFO under the name (never waited for, never
// written), the system's own words for a failure, and the terminal's width from COLUMNS as
// setenv leaves it. The promises both hosts keep are in whole_files_test.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "platform/whole_files.h"
#include "testing/snapshot.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using Outcome = whole_files::FileRead::Outcome;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(WholeFilesPosix, AFifoIsNeverReadNorWrittenAndIsOther) {
  TempDir dir;
  makeFifo("fifo");
  // Each of these would wait for a writer or a reader if it opened the FIFO as a file.
  auto read = whole_files::readFile("fifo", 100);
  EXPECT_EQ(Outcome::unreadable, read.outcome);
  EXPECT_FALSE(read.reason.empty());
  whole_files::FilePieces pieces("fifo", 100);
  EXPECT_EQ(Outcome::unreadable, pieces.opened().outcome);
  EXPECT_FALSE(whole_files::overwriteInPlace("fifo", 0, bytesOf("!!")));
  EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile("fifo", bytesOf("new")));
  EXPECT_EQ(whole_files::FileKind::other, whole_files::identityOf("fifo", false).kind);
  EXPECT_EQ(whole_files::FileKind::other, whole_files::identityOf("fifo", true).kind);
}

TEST(WholeFilesPosix, AFailureIsToldInTheSystemsWords) {
  TempDir dir;
  std::string whyNot;
  EXPECT_FALSE(whole_files::writeFile("nowhere/file", bytesOf("new"), &whyNot));
  EXPECT_EQ("No such file or directory", whyNot);
  std::string failed = "unset";
  EXPECT_FALSE(whole_files::listDirectory("missing", true, &whyNot, &failed));
  EXPECT_EQ("No such file or directory", whyNot);
  EXPECT_EQ("", failed);
}

TEST(WholeFilesPosix, TerminalWidthIsColumnsWhenSetElseEighty) {
  // The tests' standard output is no terminal.
  const char* saved = std::getenv("COLUMNS");
  std::string kept = saved != nullptr ? saved : "";
  struct Case {
    int expected;
    const char* columns;  // nullptr: unset
  };
  const Case cases[] = {{132, "132"}, {80, nullptr}, {80, ""}, {80, "0"}, {80, "-5"}, {80, "wide"}, {80, "90x"}};
  for (const auto& c : cases) {
    if (c.columns != nullptr) {
      ::setenv("COLUMNS", c.columns, 1);
    } else {
      ::unsetenv("COLUMNS");
    }
    EXPECT_EQ(c.expected, whole_files::terminalWidth()) << (c.columns != nullptr ? c.columns : "unset");
  }
  if (saved != nullptr) {
    ::setenv("COLUMNS", kept.c_str(), 1);
  } else {
    ::unsetenv("COLUMNS");
  }
}

}  // namespace
}  // namespace gridlog::testing
