// Durable files and the directory lock on Windows, on real files in a temporary folder (run
// under Wine here): gridlog.lck's lock refuses a second holder and goes with the run, names
// reach the disk in code page 437, reads never follow a reparse point, and the identities of
// files and of the game directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/durable.h"
#include "platform/host_win32.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using durable::DirectoryLock;
using durable::FileRead;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The names Windows itself lists in the current folder, as UTF-16.
std::vector<std::wstring> windowsNamesHere() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return names;
}

TEST(DurableWin32, TheLockRefusesASecondHolderAndGoesWithTheRun) {
  TempDir dir;
  {
    DirectoryLock first;
    ASSERT_EQ(first.take("."), DirectoryLock::Outcome::taken);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(dir.exists("gridlog.lck"));
    DirectoryLock second;
    EXPECT_EQ(second.take("."), DirectoryLock::Outcome::heldByAnother);
    EXPECT_FALSE(second.held());
    // The refused run's handle is closed: the first still holds the lock and its file.
    EXPECT_TRUE(dir.exists("gridlog.lck"));
    EXPECT_EQ(second.take("."), DirectoryLock::Outcome::heldByAnother);
    // Moved, it is still the one lock.
    DirectoryLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(second.take("."), DirectoryLock::Outcome::heldByAnother);
  }
  // Closed with the run: no lock file is left, and the next run takes it.
  EXPECT_FALSE(dir.exists("gridlog.lck"));
  DirectoryLock next;
  EXPECT_EQ(next.take("."), DirectoryLock::Outcome::taken);
  next.release();
  EXPECT_FALSE(dir.exists("gridlog.lck"));
}

TEST(DurableWin32, ALockFileLeftByAPowerCutIsReused) {
  TempDir dir;
  dir.write("gridlog.lck", std::string("left"));
  DirectoryLock lock;
  EXPECT_EQ(lock.take("."), DirectoryLock::Outcome::taken);
  DirectoryLock second;
  EXPECT_EQ(second.take("."), DirectoryLock::Outcome::heldByAnother);
  lock.release();
  EXPECT_FALSE(dir.exists("gridlog.lck"));
  // A folder under the name is no lock file: the lock cannot be taken, and nothing is removed.
  dir.makeDir("sub/gridlog.lck");
  EXPECT_EQ(lock.take("sub"), DirectoryLock::Outcome::failed);
  EXPECT_TRUE(dir.exists("sub/gridlog.lck"));
  EXPECT_EQ(lock.take("missing"), DirectoryLock::Outcome::failed);
}

TEST(DurableWin32, NamesReachTheDiskInCodePage437AndComeBack) {
  TempDir dir;
  // "éTÉ.CAR" and "ñ.jnl" in DOS bytes, and a name that keeps its trailing dot through "\\?\".
  const std::string car = "\x82T\x90.CAR";
  const std::string journal = "\xA4.jnl";
  for (const auto& name : {car, journal}) {
    int error = 0;
    auto file = durable::AppendFile::createExclusive(name, error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->append(bytesOf("bytes")) && file->sync());
  }
  auto shown = windowsNamesHere();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"\u00E9T\u00C9.CAR", L"\u00F1.jnl"}));
  auto listed = durable::namesIn(".");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{car, journal}));
  EXPECT_EQ(durable::readNoFollow(car).bytes, bytesOf("bytes"));
  // A name Windows holds that code page 437 has no byte for is no name DOS sees: not listed.
  HANDLE euro = ::CreateFileW(L"\u20AC.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(euro, INVALID_HANDLE_VALUE);
  ::CloseHandle(euro);
  EXPECT_EQ(durable::namesIn(".").size(), 2U);
}

TEST(DurableWin32, ReadsAndCreatesNeverFollowOrReplace) {
  TempDir dir;
  dir.write("journal", std::string("0123456789"));
  dir.makeDir("folder");
  struct Case {
    const char* name;
    std::size_t limit;
    FileRead::Outcome expected;
  };
  const Case cases[] = {
      {"journal", 10, FileRead::Outcome::read},
      {"journal", 9, FileRead::Outcome::tooLarge},
      {"missing", 10, FileRead::Outcome::missing},
      {"folder", 10, FileRead::Outcome::notRegular},
      // Through "\\?\" a device's name is a file's like any other: NUL here is no device.
      {"NUL", 10, FileRead::Outcome::missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(durable::readNoFollow(c.name, c.limit).outcome, c.expected);
  }
  // An exclusive create fails on anything that stands there, and changes nothing.
  int error = 0;
  EXPECT_FALSE(durable::AppendFile::createExclusive("journal", error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_FALSE(durable::AppendFile::createExclusive("folder", error));
  EXPECT_EQ(dir.read("journal"), bytesOf("0123456789"));
  auto content = durable::contentOf("journal", 4, false);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->size, 10U);
  EXPECT_FALSE(durable::contentOf("folder", 4, false));
}

TEST(DurableWin32, ReplacedWholeAppendedAndRemoved) {
  TempDir dir;
  dir.write("gridlog.jnl", std::string("old"));
  // A leftover of a replace that died is cleared away; a folder under the next name is passed by.
  dir.write("gridlog.jnl.new", std::string("leftover"));
  int error = 0;
  ASSERT_TRUE(durable::replaceWhole("gridlog.jnl", bytesOf("new journal"), error)) << error;
  EXPECT_EQ(dir.read("gridlog.jnl"), bytesOf("new journal"));
  EXPECT_FALSE(dir.exists("gridlog.jnl.new"));
  ASSERT_TRUE(durable::appendDurably("gridlog.lost", bytesOf("one "), error));
  ASSERT_TRUE(durable::appendDurably("gridlog.lost", bytesOf("two"), error));
  EXPECT_EQ(dir.read("gridlog.lost"), bytesOf("one two"));
  EXPECT_FALSE(durable::appendDurably("folder-missing/x", bytesOf("x"), error));
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));
  EXPECT_FALSE(dir.exists("gridlog.jnl"));
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));  // a missing file counts as removed
  dir.makeDir("folder");
  EXPECT_FALSE(durable::removeDurably("folder"));
  EXPECT_TRUE(dir.exists("folder"));
  EXPECT_TRUE(durable::syncDirectoryOf("gridlog.lost"));
  EXPECT_TRUE(durable::existsNoFollow("folder"));
  EXPECT_FALSE(durable::existsNoFollow("gridlog.jnl"));
  EXPECT_FALSE(durable::isSymbolicLink("gridlog.lost"));
}

TEST(DurableWin32, IdentitiesTellFilesApartAndFollowAFileAcrossItsNames) {
  TempDir dir;
  dir.write("a.car", std::string("a"));
  dir.write("b.car", std::string("b"));
  const auto a = durable::nameIdentity("a.car");
  const auto b = durable::nameIdentity("b.car");
  ASSERT_TRUE(a.exists && b.exists);
  EXPECT_TRUE(a.isRegular);
  EXPECT_FALSE(a.isLink);
  EXPECT_NE(a.inode, 0U);
  EXPECT_NE(a.inode, b.inode);
  // A hard link is the same file; a rename keeps the file.
  ASSERT_NE(::CreateHardLinkW(L"hard.car", L"a.car", nullptr), 0);
  EXPECT_EQ(durable::nameIdentity("hard.car").inode, a.inode);
  ASSERT_NE(::MoveFileW(L"b.car", L"moved.car"), 0);
  EXPECT_EQ(durable::nameIdentity("moved.car").inode, b.inode);
  EXPECT_FALSE(durable::nameIdentity("b.car").exists);
  // The game directory: its id, its absolute "\\?\" path, and whether its ids are kept.
  auto here = durable::directoryIdentity(".");
  ASSERT_TRUE(here);
  EXPECT_NE(here->inode, 0U);
  EXPECT_EQ(here->path.rfind("\\\\?\\", 0), 0U) << here->path;
  dir.makeDir("sub");
  auto sub = durable::directoryIdentity("sub");
  ASSERT_TRUE(sub);
  EXPECT_NE(sub->inode, here->inode);
  EXPECT_EQ(sub->device, here->device);
  EXPECT_EQ(durable::directoryIdentity("sub/..")->inode, here->inode);
  EXPECT_FALSE(durable::directoryIdentity("a.car"));
  // Wine's drive is NTFS to a program: file ids are kept there.
  EXPECT_TRUE(here->inodesKept);
}

TEST(DurableWin32, AProcessLivesUntilItEnds) {
  const auto self = static_cast<std::uint32_t>(::GetCurrentProcessId());
  auto stamp = durable::processStamp(self);
  ASSERT_TRUE(stamp);
  EXPECT_NE(stamp->startTime, 0U);
  EXPECT_TRUE(durable::processLives(self, stamp->startTime));
  // Another process that got the same id later has another creation time.
  EXPECT_FALSE(durable::processLives(self, stamp->startTime + 1));
  EXPECT_FALSE(durable::processStamp(0));
  EXPECT_NE(durable::processName(self).find("gridlog_windows_tests"), std::string::npos) << durable::processName(self);
  // A child that has ended no longer lives, while a handle to it is still open.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::wstring line = L"cmd.exe /c exit 0";
  wchar_t system[MAX_PATH] = {};
  ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0U);
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  ASSERT_NE(::CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child),
            0);
  auto childStamp = durable::processStamp(child.dwProcessId);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ASSERT_TRUE(childStamp);
  EXPECT_FALSE(durable::processLives(child.dwProcessId, childStamp->startTime));
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

}  // namespace
}  // namespace gridlog::testing
