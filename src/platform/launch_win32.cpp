// The launch of the game on Windows: no search for the program, the DOS command line as the
// game's command tail, a job object that holds the game and everything it starts (ended with
// the tool), and a wait until that job is empty.
#include "platform/launch_win32.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/console_win32.h"
#include "platform/host_win32.h"
#include "platform/signals_win32.h"
#include "platform/terminal_posix.h"
#include "platform/windows_names.h"

namespace gridlog {
namespace {

std::wstring wideFromDos(const std::string& bytes) {
  std::u16string wide = windows_names::wideOf(bytes);
  return {wide.begin(), wide.end()};
}

// The program's "\\?\" path, as every name is handed to Windows (relative to the current
// folder, "/" and "\" both separating). Nothing for a name that no Windows file can have (a
// quote would end the quoted name early and turn the rest of it into arguments).
std::optional<std::wstring> programPath(const std::string& exeName) {
  if (exeName.empty() || exeName.find('"') != std::string::npos) return std::nullopt;
  return win32::windowsPath(exeName);
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The job that holds the game: every process in it ends when the tool's last handle to it
// closes, which Windows does when the tool ends, however it ends. Its completion port tells
// when the last process in it has ended.
struct GameJob {
  Handle job{::CreateJobObjectW(nullptr, nullptr)};
  Handle port{::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)};
  bool ready = false;

  GameJob() {
    if (!job || !port) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = job.get();
    association.CompletionPort = port.get();
    ready = ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0 &&
            ::SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                                      sizeof association) != 0;
  }

  bool empty() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (::QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                    nullptr) == 0) {
      return true;  // nothing more can be learnt of it
    }
    return accounting.ActiveProcesses == 0;
  }

  // Until the last process in the job has ended.
  void waitUntilEmpty() const {
    // The port's message is the prompt answer; the count is asked too, every little while, so
    // that a message the port could not queue never leaves the tool waiting for ever.
    constexpr DWORD lookAgain_ms = 250;
    for (;;) {
      DWORD message = 0;
      ULONG_PTR key = 0;
      LPOVERLAPPED detail = nullptr;
      BOOL got = ::GetQueuedCompletionStatus(port.get(), &message, &key, &detail, lookAgain_ms);
      if (got != 0 && key == reinterpret_cast<ULONG_PTR>(job.get()) && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
        return;
      }
      if (empty()) return;
    }
  }
};

// The handles the game inherits: the console's standard ones and nothing else. A handle that
// the tool holds (the journal, gridlog.lck, a backup being written) is never the game's, even
// one made inheritable by a library or handed down to the tool by its own parent: the game
// could write to it, or keep it open after the tool ends (the lock would outlive the run).
// Windows takes only inheritable handles into such a list, each once.
class InheritedHandles {
 public:
  InheritedHandles() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE handle = ::GetStdHandle(which);
      DWORD flags = 0;
      if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
      if (::GetHandleInformation(handle, &flags) == 0 || (flags & HANDLE_FLAG_INHERIT) == 0) continue;
      bool listed = false;
      for (HANDLE seen : handles_) listed = listed || seen == handle;
      if (!listed) handles_.push_back(handle);
    }
    if (handles_.empty()) return;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size) == 0) return;
    if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    handles_.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
      ::DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Nothing: no handle is inherited (no standard handle to pass on, or no list to be had).
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::string win32CommandLine(const std::string& exeName, const std::vector<std::string>& arguments) {
  return "\"" + exeName + "\"" + dosCommandLine(arguments);
}

void Win32Launcher::run(const std::string& exeName, const std::vector<std::string>& arguments) {
  auto program = programPath(exeName);
  if (!program) return;  // nothing ran: the run finds no results file
  std::wstring commandLine = wideFromDos(win32CommandLine(exeName, arguments));

  GameJob job;
  {
    // Ctrl-C and Ctrl-Break reach the game (every program of the console gets them) and the
    // tool goes on when it has ended; a close of the console ends the tool at once.
    signals::GameRunning running;
    terminal::restoreModeDiscardingInput();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The standard handles are inherited (the game reads the same keyboard and draws on the
    // same console), and only they.
    InheritedHandles inherited;
    startup.lpAttributeList = inherited.list();
    const BOOL inherit = inherited.list() != nullptr ? TRUE : FALSE;
    BOOL started = ::CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, inherit,
                                    CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                    &startup.StartupInfo, &process);
    if (started != 0) {
      Handle processHandle(process.hProcess);
      Handle thread(process.hThread);
      // In the job before it runs a single instruction, so that nothing it starts escapes it.
      // Where the job cannot be had, the game still runs, and the tool waits for it alone.
      bool inJob = job.ready && ::AssignProcessToJobObject(job.job.get(), processHandle.get()) != 0;
      // The journal writes the game down (its id and creation time) before it runs.
      reportStarted(static_cast<int>(process.dwProcessId));
      ::ResumeThread(thread.get());
      if (inJob) {
        job.waitUntilEmpty();
      } else {
        ::WaitForSingleObject(processHandle.get(), INFINITE);
      }
    }
  }
  // A game, or an emulator drawing in the console, may leave the console altered.
  terminal::takeToolModeAgain();
  terminal::discardPendingInput();
}

}  // namespace gridlog
