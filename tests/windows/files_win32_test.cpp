// The tool's file operations on Windows (platform/files.h through files_win32.cpp), on real
// files in a temporary folder (run under Wine here): DOS names found without case and kept as
// they stand on disk, names in code page 437, the no-replace rename, the DOS read-only
// attribute, identities, and reparse points refused where Wine can make one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using files::File;
using files::HostFileKind;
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

TEST(FilesWin32, ReadOnlyIsTheDosAttribute) {
  TempDir dir;
  dir.write("RACE.CFG", std::string("cfg"));
  dir.write("new.cfg", std::string("new"));
  ASSERT_NE(::SetFileAttributesW(L"RACE.CFG", FILE_ATTRIBUTE_READONLY), 0);
  KeptListings kept;
  EXPECT_TRUE(files::isReadOnlyHostFile("RACE.CFG"));
  EXPECT_FALSE(files::isReadOnlyHostFile("new.cfg"));
  EXPECT_FALSE(File::openReadWrite("race.cfg", kept));
  EXPECT_FALSE(File::openHostReadWrite("RACE.CFG", kept));
  EXPECT_FALSE(File::create("race.cfg", kept));
  EXPECT_FALSE(files::replaceHostFile("new.cfg", "RACE.CFG", kept));
  auto readable = File::openReadOnly("race.cfg", kept);
  ASSERT_TRUE(readable);
  EXPECT_EQ(readAll(*readable), "cfg");
  readable.reset();
  EXPECT_EQ(dir.read("RACE.CFG"), bytesOf("cfg"));
  // A folder and a missing name are no files to open; create cuts an existing file, the same file.
  EXPECT_FALSE(File::openReadOnly(".", kept));
  EXPECT_FALSE(File::openReadOnly("missing", kept));
  auto before = files::identityOf("new.cfg");
  auto cut = File::create("NEW.CFG", kept);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->hostPath(), "new.cfg");
  EXPECT_EQ(cut->length(), 0U);
  EXPECT_EQ(cut->id(), before);
  // The tool removes a file that the run made even where it became read-only, as POSIX does.
  EXPECT_TRUE(files::removeHostFile("RACE.CFG", kept));
  EXPECT_FALSE(dir.exists("RACE.CFG"));
}

TEST(FilesWin32, OpenFilesReadWriteSeekAndTellTheirIdentity) {
  TempDir dir;
  dir.write("car1.car", std::string(63, 'x'));
  dir.write("car2.car", std::string(63, 'y'));
  KeptListings kept;
  auto one = File::openReadWrite("CAR1.CAR", kept);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->length(), 63U);
  ASSERT_TRUE(one->seek(31));
  EXPECT_TRUE(one->write(bytesOf("SETUP")) && one->sync());
  EXPECT_EQ(one->length(), 63U);
  ASSERT_TRUE(one->seek(29));
  std::vector<std::uint8_t> got(9);
  EXPECT_EQ(one->read(got), 9U);
  EXPECT_EQ(std::string(got.begin(), got.end()), "xxSETUPxx");
  // The same file by another name (a hard link) has the same identity; another file another.
  // (Made behind the kept listing's back: a fresh one sees it, the phase's does not.)
  ASSERT_NE(::CreateHardLinkW(L"same.car", L"car1.car", nullptr), 0);
  EXPECT_FALSE(files::exists("same.car", kept));
  KeptListings fresh;
  auto same = File::openReadOnly("same.car", fresh);
  auto two = File::openReadOnly("car2.car", fresh);
  ASSERT_TRUE(same && two);
  EXPECT_EQ(one->id(), same->id());
  EXPECT_NE(one->id(), two->id());
  EXPECT_EQ(files::identityOf("car1.car"), one->id());
  EXPECT_NE(one->id()->inode, 0U);
  EXPECT_TRUE(one->close());
  EXPECT_FALSE(one->close());
  // A new host file fails on anything under its name.
  EXPECT_FALSE(File::createNewHost("car2.car", kept));
  EXPECT_EQ(files::hostFileKind("car2.car", kept), HostFileKind::regular);
  EXPECT_EQ(files::hostFileKind(".", kept), HostFileKind::directory);
  EXPECT_EQ(files::hostFileKind("none", kept), HostFileKind::missing);
}

TEST(FilesWin32, TheParametersFileIsReplacedWholeWithCrLf) {
  TempDir dir;
  dir.write("LAPBOOK.INI", std::string("old\n"));
  dir.write("lapbook.new", std::string("the driver's own"));
  KeptListings kept;
  ASSERT_TRUE(files::writeTextLines("lapbook.ini", "lapbook.new", {"GAME.EXE", "-h -f"}, kept));
  EXPECT_EQ(dir.read("LAPBOOK.INI"), bytesOf("GAME.EXE\r\n-h -f\r\n"));
  EXPECT_EQ(dir.read("lapbook.new"), bytesOf("the driver's own"));
  EXPECT_FALSE(dir.exists("lapbook.new1"));
  EXPECT_EQ(files::readTextLines("lapbook.ini", kept), (std::vector<std::string>{"GAME.EXE", "-h -f"}));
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

// A symbolic link to a file; false where none can be made (Wine 8 answers without making one).
bool fileLink(const wchar_t* link, const wchar_t* target) {
  if (::CreateSymbolicLinkW(link, target, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) return false;
  const DWORD attributes = ::GetFileAttributesW(link);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(FilesWin32, AReparsePointIsNeverCreatedThroughAndIsTold) {
  TempDir dir;
  dir.write("target.car", std::string("target"));
  if (!fileLink(L"link.car", L"target.car")) GTEST_SKIP() << "this host makes no symbolic links (Wine)";
  KeptListings kept;
  EXPECT_EQ(files::hostFileKind("link.car", kept), HostFileKind::link);
  EXPECT_FALSE(files::isRegularFile("link.car", kept));
  EXPECT_FALSE(File::createNewHost("link.car", kept));
  EXPECT_EQ(dir.read("target.car"), bytesOf("target"));
}

}  // namespace
}  // namespace gridlog::testing
