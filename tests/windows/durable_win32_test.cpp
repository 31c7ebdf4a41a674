// Durable files and the directory lock on Windows, on real files in a temporary folder (run
// under Wine here): the lock's own file gridlog.lck, names that reach the disk in code page
// 437, a device's name, the game directory's "\\?\" path, and the processes of Windows. The
// promises both hosts keep are in tests/durable_test.cpp.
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

TEST(DurableWin32, ADevicesNameIsNoDevice) {
  TempDir dir;
  // Through "\\?\" a device's name is a file's like any other: NUL here is no device.
  EXPECT_EQ(durable::readNoFollow("NUL", 10).outcome, FileRead::Outcome::missing);
  EXPECT_FALSE(durable::contentOf("NUL", 4, false));
}

TEST(DurableWin32, TheGameDirectoryIsAnAbsoluteLongPathWithKeptIds) {
  TempDir dir;
  auto here = durable::directoryIdentity(".");
  ASSERT_TRUE(here);
  EXPECT_EQ(here->path.rfind("\\\\?\\", 0), 0U) << here->path;
  // Wine's drive is NTFS to a program: file ids are kept there.
  EXPECT_TRUE(here->inodesKept);
  // A file is no directory to lock and record.
  dir.write("a.car", std::string("a"));
  EXPECT_FALSE(durable::directoryIdentity("a.car"));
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
