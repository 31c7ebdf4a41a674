// Durable files' calls of Linux's own: a process's start time and state (/proc/PID/stat) and
// its name (/proc/PID/comm), and whether a file system keeps inode numbers (statfs and
// /proc/self/mountinfo). Without /proc (or in the `portable` build) a process is asked about
// by its id alone (durable_posix.cpp).
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/durable.h"
#include "platform/durable_posix.h"
#include "platform/host_fallbacks.h"

namespace gridlog::durable {

namespace {

// A kernel shows its processes under /proc where it is mounted (a container or a chroot may
// lack it).
bool procShowsProcesses() {
  if (host_fallbacks::forced()) return false;
  static const bool mounted = ::access("/proc/self/stat", F_OK) == 0;
  return mounted;
}

// A CIFS share keeps the server's inode numbers only when mounted with "serverino": the mount
// that holds the device, as /proc/self/mountinfo lists it ("id parent major:minor root mount
// options ... - type source super-options").
bool cifsKeepsInodes(dev_t device) {
  std::ifstream in("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id;
    std::string parent;
    std::string numbers;
    if (!(fields >> id >> parent >> numbers) || numbers != wanted) continue;
    auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    if (line.find("serverino", dash) != std::string::npos && line.find("noserverino", dash) == std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace host {

bool keepsInodes(const std::string& directory, std::uint64_t device) {
  constexpr long msdosMagic = 0x4d44;
  constexpr long exfatMagic = 0x2011BAB0;
  constexpr long fuseMagic = 0x65735546;
  constexpr long cifsMagic = 0xFF534D42;
  constexpr long smb2Magic = 0xFE534D42;
  struct statfs fs {};
  if (::statfs(directory.c_str(), &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  if (type == msdosMagic || type == exfatMagic || type == fuseMagic) return false;
  if (type == cifsMagic || type == smb2Magic) return cifsKeepsInodes(static_cast<dev_t>(device));
  return true;
}

}  // namespace host

std::optional<ProcessStamp> processStamp(std::uint32_t pid) {
  if (!procShowsProcesses()) return host::processStampPortably(pid);
  if (pid == 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  // "pid (comm) state ppid ...": the command may hold blanks and parentheses, so the fields
  // are counted from the last ")". The start time is field 22, the state field 3.
  auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessStamp stamp;
  std::string field;
  for (int n = 3; n <= 22; ++n) {
    if (!(fields >> field)) return std::nullopt;
    if (n == 3) stamp.state = field.empty() ? '?' : field[0];
    if (n == 22) {
      try {
        stamp.startTime = std::stoull(field);
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  return stamp;
}

bool processLives(std::uint32_t pid, std::uint64_t startTime) {
  // A stamp taken without /proc (by a build or a host without it) tells the id alone.
  if (startTime == startTimeUnknown || !procShowsProcesses()) return host::processLivesPortably(pid);
  auto stamp = processStamp(pid);
  return stamp && stamp->startTime == startTime && stamp->state != 'Z' && stamp->state != 'X';
}

std::string processName(std::uint32_t pid) {
  if (pid == 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm", std::ios::binary);
  // The name may hold any byte but NUL, a line end too: only the one the kernel adds goes.
  std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace gridlog::durable
