// The DOSBox launcher's host on Windows. DOSBox is started by CreateProcessW with the
// application name given (no search of PATH or of the current folder), on a command line
// quoted by the C runtime's rules, its standard output and error on the log; the launcher
// waits for its process. Ctrl-C and Ctrl-Break are taken by a handler that does nothing (a
// handler, not SetConsoleCtrlHandler(NULL, TRUE): that one ignores Ctrl-C alone, never
// Ctrl-Break, and is inherited, so DOSBox would ignore Ctrl-C too; a handler is not, and
// DOSBox starts with the console's default handling, as it does on POSIX).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/dosbox_host.h"
#include "platform/whole_files.h"
#include "util/numbered_names.h"

namespace gridlog::dosbox_host {

namespace {

// UTF-8 to UTF-16; nothing when the bytes are not UTF-8.
std::optional<std::wstring> wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), needed) != needed) {
    return std::nullopt;
  }
  return out;
}

std::string narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), needed, nullptr, nullptr);
  return out;
}

// The system's own words for an error, without the line break Windows ends them with.
std::string systemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  std::string reason = length > 0 ? narrow(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A drive letter with its root, a UNC prefix or a \\?\ path: absolute. ("C:x" names the
// current folder of drive C: and is not.)
bool isAbsolute(const std::string& path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
         isSeparator(path[2]);
}

BOOL WINAPI keepRunning(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE; }

// One argument as the C runtime (and CommandLineToArgvW) splits it back: between double
// quotes when it holds a blank or a quote or is empty; a quote inside as \", and the
// backslashes before a quote (or before the closing one) doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

struct Handle {
  explicit Handle(HANDLE h) : handle(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) ::CloseHandle(handle);
  }
  HANDLE handle;
};

}  // namespace

void ignoreKeyboardInterrupts() { ::SetConsoleCtrlHandler(keepRunning, TRUE); }

std::string programDirectory(const char* /*argv0*/) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return whole_files::currentDirectory();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return whole_files::currentDirectory();
    buffer.resize(buffer.size() * 2);
  }
  std::string path = narrow(buffer.data(), buffer.size());
  // GRIDLOG starts its game by a "\\?\" path, and the program's own name then keeps that
  // form; DOSBox's mount takes a plain one.
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
    path = "\\\\" + path.substr(8);
  } else if (path.rfind("\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return whole_files::currentDirectory();
  // The root of a drive keeps its separator: "C:\".
  return path.substr(0, separator == 2 && path[1] == ':' ? separator + 1 : separator);
}

std::string inDirectory(const std::string& directory, const std::string& name) {
  if (isAbsolute(name) || directory.empty()) return name;
  return isSeparator(directory.back()) ? directory + name : directory + "\\" + name;
}

std::optional<std::string> environmentVariable(const char* name) {
  const auto wideName = wide(name);
  if (!wideName) return std::nullopt;
  const DWORD needed = ::GetEnvironmentVariableW(wideName->c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wideName->c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;
  return narrow(value.data(), length);
}

std::optional<std::string> findOnPath(const std::string& name) {
  const auto path = environmentVariable("PATH");
  if (!path) return std::nullopt;
  std::size_t at = 0;
  while (at <= path->size()) {
    auto semicolon = path->find(';', at);
    if (semicolon == std::string::npos) semicolon = path->size();
    std::string folder = path->substr(at, semicolon - at);
    at = semicolon + 1;
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
      folder = folder.substr(1, folder.size() - 2);
    if (!isAbsolute(folder)) continue;
    const std::string candidate = inDirectory(folder, name + ".exe");
    if (whole_files::identityOf(candidate, true).kind == whole_files::FileKind::regular) return candidate;
  }
  return std::nullopt;
}

bool reachesProgramArguments(const std::string& text) {
  const auto wideText = wide(text);
  if (!wideText) return false;
  if (wideText->empty()) return true;
  BOOL replaced = FALSE;
  const int size = static_cast<int>(std::min<std::size_t>(wideText->size(), INT_MAX));
  const int needed =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wideText->data(), size, nullptr, 0, nullptr, &replaced);
  return needed > 0 && replaced == FALSE;
}

Placed placeNewFile(const std::string& path, ByteSpan bytes, std::string* whyNot) {
  auto tell = [&](DWORD error) {
    if (whyNot != nullptr) *whyNot = systemReason(error);
    return Placed::failed;
  };
  if (whole_files::identityOf(path, false).kind != whole_files::FileKind::missing) return Placed::exists;
  std::string temporary;
  for (int number = 0;; ++number) {
    if (number >= numberedNamesPerFile) return tell(ERROR_FILE_EXISTS);
    temporary = temporaryNameFor(path, number);
    const auto made = whole_files::createFile(temporary, bytes);
    if (made == whole_files::CreateOutcome::created) break;
    if (made == whole_files::CreateOutcome::failed) return tell(::GetLastError());
  }
  const auto from = wide(temporary);
  const auto to = wide(path);
  if (!from || !to) {
    whole_files::removeFile(temporary);
    return tell(ERROR_INVALID_NAME);
  }
  // Without MOVEFILE_REPLACE_EXISTING: a file that stands under the name by now stays.
  if (::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_WRITE_THROUGH) != 0) return Placed::placed;
  const DWORD error = ::GetLastError();
  whole_files::removeFile(temporary);
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Placed::exists;
  return tell(error);
}

Ended runWithLog(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath) {
  Ended ended;
  const auto logName = wide(logPath);
  SECURITY_ATTRIBUTES inherited{};
  inherited.nLength = sizeof inherited;
  inherited.bInheritHandle = TRUE;
  // On the name itself, never through a link; made or emptied below, once it shows to be a
  // file on a disk.
  Handle log(logName ? ::CreateFileW(logName->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                     : INVALID_HANDLE_VALUE);
  if (log.handle == INVALID_HANDLE_VALUE) {
    ended.how = Ended::How::logRefused;
    ended.reason = systemReason(logName ? ::GetLastError() : ERROR_INVALID_NAME);
    return ended;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(log.handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle(log.handle, &info) == 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ended.how = Ended::How::logRefused;
    ended.reason = systemReason(ERROR_ACCESS_DENIED);
    return ended;
  }
  if (::SetEndOfFile(log.handle) == 0) {
    ended.how = Ended::How::logRefused;
    ended.reason = systemReason(::GetLastError());
    return ended;
  }

  const auto application = wide(program);
  std::wstring line;
  for (const auto& argument : arguments) {
    const auto wideArgument = wide(argument);
    if (!application || !wideArgument) {
      ended.reason = systemReason(ERROR_INVALID_NAME);
      return ended;
    }
    if (!line.empty()) line += L' ';
    appendQuoted(line, *wideArgument);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = log.handle;
  startup.hStdError = log.handle;
  // Standard input as the launcher has it, handed on (DOSBox's keys come from its window).
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE inheritedInput = INVALID_HANDLE_VALUE;
  if (input != nullptr && input != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &inheritedInput, 0, TRUE,
                        DUPLICATE_SAME_ACCESS) != 0) {
    startup.hStdInput = inheritedInput;
  }
  Handle inputCopy(inheritedInput);
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(application->c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
    ended.reason = systemReason(::GetLastError());
    return ended;
  }
  Handle thread(process.hThread);
  Handle child(process.hProcess);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ended.how = Ended::How::exited;
  ended.status = static_cast<int>(code);
  return ended;
}

int endAsItEnded(const Ended& ended) { return ended.status; }

}  // namespace gridlog::dosbox_host
