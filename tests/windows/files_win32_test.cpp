// The tool's file operations where only Windows has the case (platform/files.h through
// files_win32.cpp), on real files in a temporary folder (run under Wine here): names in code
// page 437 on disk, a drive that makes a name absolute, a name that differs only in case being
// the same name to Windows, and the change stamps of the results. The promises both hosts keep
// are in tests/files_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using files::File;
using files::KeptListings;
using files::RenameOutcome;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string readAll(File& file) {
  std::vector<std::uint8_t> buffer(256);
  auto got = file.read(buffer);
  return got ? std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got)) : "(failed)";
}

void makeWide(const std::wstring& name, const std::string& text) {
  HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(h);
}

TEST(FilesWin32, DosNamesAreFoundWithoutCaseAndKeepTheNameOnDisk) {
  TempDir dir;
  dir.write("CARS/Car1.CAR", std::string("car one"));
  dir.write("TRACKS/OVAL/OVAL.TXT", std::string("LAPS 5"));
  // DOS bytes 0x82 0x90 ("é", "É") are these characters on disk.
  ::CreateDirectoryW(L"CARS\\\u00E9T\u00C9", nullptr);
  makeWide(L"CARS\\\u00E9T\u00C9\\x.car", "accented");
  struct Case {
    const char* dosName;
    const char* hostPath;
  };
  const Case cases[] = {
      {"cars\\car1.car", "CARS/Car1.CAR"},
      {"CARS/CAR1.car", "CARS/Car1.CAR"},
      {"tracks\\oval\\oval.txt", "TRACKS/OVAL/OVAL.TXT"},
      // From the first component that matches nothing, the rest as given.
      {"cars\\NEW.CAR", "CARS/NEW.CAR"},
      {"new\\car1.car", "new/car1.car"},
      {"cars\\\x82t\x90\\X.CAR", "CARS/\x82T\x90/x.car"},
      {"tracks\\..\\cars\\car1.car", "TRACKS/../CARS/Car1.CAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosName);
    KeptListings kept;
    EXPECT_EQ(files::resolveDosPath(c.dosName, kept), c.hostPath);
  }
  KeptListings kept;
  EXPECT_TRUE(files::exists("cars\\car1.car", kept));
  EXPECT_TRUE(files::isRegularFile("CARS\\CAR1.CAR", kept));
  EXPECT_TRUE(files::isDirectory("tracks\\OVAL", kept));
  EXPECT_FALSE(files::exists("cars\\car2.car", kept));
  auto accented = File::openReadOnly("CARS\\\x82T\x90\\X.CAR", kept);
  ASSERT_TRUE(accented);
  EXPECT_EQ(accented->hostPath(), "CARS/\x82T\x90/x.car");
  EXPECT_EQ(readAll(*accented), "accented");
  // A file the tool creates has the case its DOS name gives, in code page 437 on disk.
  auto made = File::create(
      "CARS\\\x81"
      "BER.RES",
      kept);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->write(bytesOf("pkg")) && made->close());
  EXPECT_EQ(::GetFileAttributesW(L"CARS\\\u00FCBER.RES") != INVALID_FILE_ATTRIBUTES, true);
  EXPECT_EQ(files::resolveDosPath("cars\\\x81"
                                  "ber.res",
                                  kept),
            "CARS/\x81"
            "BER.RES");
  // A drive letter makes a name absolute.
  const std::string absolute = dir.path() + "\\CARS\\CAR1.CAR";
  EXPECT_TRUE(files::isRegularFile(absolute, kept));
}

TEST(FilesWin32, TheRenameNeverReplacesAndTheListingFollowsIt) {
  TempDir dir;
  dir.write("a.car", std::string("a"));
  dir.write("b.car", std::string("b"));
  KeptListings kept;
  EXPECT_EQ(files::renameFile("A.CAR", "B.CAR", kept), RenameOutcome::targetExists);
  EXPECT_EQ(files::renameFile("missing.car", "c.car", kept), RenameOutcome::sourceMissing);
  EXPECT_EQ(dir.read("a.car"), bytesOf("a"));
  EXPECT_EQ(dir.read("b.car"), bytesOf("b"));
  // An exact host name that differs only in case is the same name on Windows: refused too.
  EXPECT_EQ(files::renameHostExact("a.car", "B.car", kept), RenameOutcome::targetExists);
  EXPECT_EQ(files::renameHostFile("a.car", "B.CAR", kept), RenameOutcome::targetExists);
  EXPECT_EQ(dir.read("b.car"), bytesOf("b"));
  EXPECT_EQ(files::renameFile("a.car", "C.CAR", kept), RenameOutcome::renamed);
  EXPECT_FALSE(files::exists("a.car", kept));
  EXPECT_TRUE(files::exists("c.car", kept));
  EXPECT_EQ(files::resolveDosPath("c.car", kept), "C.CAR");
  EXPECT_EQ(dir.read("C.CAR"), bytesOf("a"));
  // A folder under the new name stops it as a file does.
  dir.makeDir("sub");
  EXPECT_EQ(files::renameFile("C.CAR", "SUB", kept), RenameOutcome::targetExists);
  // The replacing rename replaces; the listing follows both.
  ASSERT_TRUE(files::replaceHostFile("C.CAR", "b.car", kept));
  EXPECT_EQ(dir.read("b.car"), bytesOf("a"));
  EXPECT_FALSE(files::hostFileExists("C.CAR", kept));
  EXPECT_TRUE(files::removeHostFile("b.car", kept));
  EXPECT_FALSE(files::exists("b.car", kept));
  EXPECT_FALSE(files::removeFile("b.car", kept));
  EXPECT_FALSE(files::removeFile("sub", kept));
}

TEST(FilesWin32, ResultsChangedSinceAStampAreFound) {
  TempDir dir;
  dir.write("OLD.STN", std::string("old"));
  ::Sleep(30);
  const auto stamp = files::changeStampNow();
  ::Sleep(30);
  dir.write("ABCR07G5.STN", std::string("new"));
  dir.write("notes.txt", std::string("new"));
  dir.makeDir("DIR.STN");
  KeptListings kept;
  EXPECT_EQ(files::filesChangedSince(".stn", stamp, kept), (std::vector<std::string>{"ABCR07G5.STN"}));
}

}  // namespace
}  // namespace gridlog::testing
