// The DOSBox launcher's host on POSIX. DOSBox is started by fork and execv (no PATH search,
// no shell), with the host's default signal handling and its output in the log; the launcher
// waits for it with SIGTERM, SIGHUP and SIGCHLD blocked and taken one at a time (sigwait), so
// that a signal that arrives at any moment is passed on, never lost between a check and a
// wait.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/death_signal_posix.h"
#include "platform/dosbox_host.h"
#include "platform/whole_files.h"
#include "util/message.h"
#include "util/numbered_names.h"

namespace gridlog::dosbox_host {

namespace {

constexpr Message notPlaced{"it could not be given its name"};
constexpr Message notRegularFile{"it is not a regular file"};

// The signals whose disposition the launcher changes, and whether each was ignored when it
// started (such a signal stays ignored for DOSBox, as it would across a plain exec).
constexpr int keyboardSignals[] = {SIGINT, SIGQUIT};
constexpr int passedOn[] = {SIGTERM, SIGHUP};

bool ignoredAtStart(int sig) {
  static const sigset_t ignored = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) sigaddset(&set, s);
    }
    return set;
  }();
  return sigismember(&ignored, sig) == 1;
}

void noteChild(int /*sig*/) {}

std::string systemReason() { return std::strerror(errno); }

// The log for this run: made, or the file under the name emptied; never through a link, never
// a FIFO or a device (O_NONBLOCK: a FIFO without a reader is refused at once).
int openLog(const std::string& path, std::string& whyNot) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    whyNot = systemReason();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    whyNot = S_ISREG(st.st_mode) ? systemReason() : std::string(notRegularFile);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void ignoreKeyboardInterrupts() {
  (void)ignoredAtStart(SIGINT);  // taken before the launcher changes anything
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : keyboardSignals) ::sigaction(sig, &ignore, nullptr);
}

std::string programDirectory(const char* argv0) {
  const std::string named = argv0 != nullptr ? argv0 : "";
  const auto slash = named.rfind('/');
  if (slash == std::string::npos) return whole_files::currentDirectory();
  // The folder's own path, as the current folder's is ("games/../nascar2" is not a path that
  // DOSBox should be handed); the program itself may be a link.
  const std::string folder = slash == 0 ? std::string("/") : named.substr(0, slash);
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return whole_files::absolutePath(folder);
  std::string path(real);
  std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
  return path;
}

std::string inDirectory(const std::string& directory, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> findOnPath(const std::string& name) {
  const auto path = environmentVariable("PATH");
  if (!path) return std::nullopt;
  std::size_t at = 0;
  while (at <= path->size()) {
    auto colon = path->find(':', at);
    if (colon == std::string::npos) colon = path->size();
    const std::string folder = path->substr(at, colon - at);
    at = colon + 1;
    if (folder.empty() || folder.front() != '/') continue;
    const std::string candidate = inDirectory(folder, name);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool reachesProgramArguments(const std::string& /*text*/) { return true; }

Placed placeNewFile(const std::string& path, ByteSpan bytes, std::string* whyNot) {
  auto tell = [&](std::string reason) {
    if (whyNot != nullptr) *whyNot = std::move(reason);
    return Placed::failed;
  };
  if (whole_files::identityOf(path, false).kind != whole_files::FileKind::missing) return Placed::exists;
  // A name taken by a launcher beside this one (or kept by the driver) is passed by.
  std::string temporary;
  for (int number = 0;; ++number) {
    if (number >= numberedNamesPerFile) return tell(std::strerror(EEXIST));
    temporary = temporaryNameFor(path, number);
    const auto made = whole_files::createFile(temporary, bytes);
    if (made == whole_files::CreateOutcome::created) break;
    if (made == whole_files::CreateOutcome::failed) return tell(systemReason());
  }
  errno = 0;
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  whole_files::removeFile(temporary);
  if (linked) return Placed::placed;
  if (linkError == EEXIST) return Placed::exists;
  // A file system without hard links (FAT): the name itself is made exclusively, which never
  // replaces either; only a reader at that very moment could see the file before it is whole.
  if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == ENOSYS || linkError == EMLINK) {
    switch (whole_files::createFile(path, bytes)) {
      case whole_files::CreateOutcome::created:
        return Placed::placed;
      case whole_files::CreateOutcome::exists:
        return Placed::exists;
      case whole_files::CreateOutcome::failed:
        return tell(systemReason());
    }
  }
  errno = linkError;
  return tell(linkError != 0 ? systemReason() : std::string(notPlaced));
}

Ended runWithLog(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath) {
  Ended ended;
  const int log = openLog(logPath, ended.reason);
  if (log < 0) {
    ended.how = Ended::How::logRefused;
    return ended;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // SIGCHLD needs a handler of its own to be sure to be kept pending while it is blocked.
  struct sigaction child {};
  child.sa_handler = noteChild;
  sigemptyset(&child.sa_mask);
  ::sigaction(SIGCHLD, &child, nullptr);
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (int sig : passedOn) {
    if (!ignoredAtStart(sig)) sigaddset(&waited, sig);
  }
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &waited, &before);

  int report[2];  // the child's exec error; closed by a successful exec
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ended.reason = systemReason();
    ::close(log);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return ended;
  }
  const pid_t launcher = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only what is safe between fork and exec.
    ::close(report[0]);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      if (!ignoredAtStart(sig)) ::sigaction(sig, &dfl, nullptr);
    }
    ::sigaction(SIGCHLD, &dfl, nullptr);
    // DOSBox must not outlive a launcher that is killed: it would go on drawing in the
    // terminal (libcaca) and reading the driver's keys. (The kernel's death signal, as the
    // tool's launch of the game has it.)
    death_signal::hangUpWhenParentDies();
    if (::getppid() != launcher) ::_exit(127);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), argv.data());
    int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  const int forkError = errno;
  ::close(report[1]);
  ::close(log);
  if (pid < 0) {
    ::close(report[0]);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = forkError;
    ended.reason = systemReason();
    return ended;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  if (got > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ended.reason = std::strerror(error);
    return ended;
  }
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (done < 0) continue;
    int sig = 0;
    if (::sigwait(&waited, &sig) != 0) continue;
    if (sig == SIGTERM || sig == SIGHUP) ::kill(pid, sig);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (WIFSIGNALED(status)) {
    ended.how = Ended::How::bySignal;
    ended.status = WTERMSIG(status);
  } else {
    ended.how = Ended::How::exited;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  }
  return ended;
}

int endAsItEnded(const Ended& ended) {
  if (ended.how != Ended::How::bySignal) return ended.status;
  const int sig = ended.status;
  // The same end as DOSBox's, as when the launcher was a script that exec'd DOSBox.
  if (sig != SIGKILL && sig != SIGSTOP) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
  }
  return 128 + sig;
}

}  // namespace gridlog::dosbox_host
