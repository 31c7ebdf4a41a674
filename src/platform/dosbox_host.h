// What the DOSBox launcher (gridlog-dosbox, dbox.exe in a game directory) asks of the host:
// where it lives, one variable of its environment, DOSBox's program found along PATH, a file
// that is placed under its name only where nothing stands, and DOSBox run with its output in
// a log while Ctrl-C and Ctrl-Break leave the launcher alone.
//
// Paths are host paths, as the host writes them (dosbox_host_posix.cpp: "/" between folders;
// dosbox_host_win32.cpp: "\", with a drive letter or a UNC prefix for an absolute one).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/byte_reader.h"

namespace gridlog::dosbox_host {

// From here on, Ctrl-C (SIGINT, and Ctrl-\'s SIGQUIT) on POSIX, Ctrl-C and Ctrl-Break on
// Windows, never end the launcher: they reach DOSBox, which runs with the host's defaults, and
// the launcher ends when DOSBox has. A signal that was ignored when the launcher started
// stays ignored for DOSBox too (SIGHUP under nohup).
void ignoreKeyboardInterrupts();

// The folder of the running program, absolute. On POSIX it is the folder of argv[0] as the
// program was started (a link to the program is not followed: a link in a game directory
// stands for that directory), or the current folder for a bare name; on Windows the folder of
// the program's own file.
std::string programDirectory(const char* argv0);

// `name` in the folder `directory`; a name that is already absolute stands as given.
std::string inDirectory(const std::string& directory, const std::string& name);

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// The path of the program `name` ("dosbox"; on Windows "dosbox.exe" is looked for) in the
// first folder of PATH that holds it as a file that can be run. Only absolute folders of PATH
// count: an empty or relative one would make the current folder (a game folder that drivers
// pass around) a source of programs.
std::optional<std::string> findOnPath(const std::string& name);

// Whether every character of the text reaches a program's arguments as it is: on Windows, a
// program that takes its arguments in the system's code page (as DOSBox does) gets "?" for a
// character outside it; on POSIX arguments are bytes, and every text does.
bool reachesProgramArguments(const std::string& text);

enum class Placed { placed, exists, failed };
// Gives `path` exactly these bytes when nothing stands under the name (a file, a folder, a
// link, even one that leads nowhere): written whole under a temporary name beside it (the
// first free of name.new, name.new1, ...), then given the name by a link (POSIX) or a move
// (Windows) that never replaces. Whatever stands under the name, or comes there meanwhile
// from a launcher started beside this one, is left as it is: exists. No temporary file is
// left. failed, with the system's reason, when the file could not be placed.
Placed placeNewFile(const std::string& path, ByteSpan bytes, std::string* whyNot);

struct Ended {
  enum class How {
    exited,      // the program ended: status holds its exit status
    bySignal,    // POSIX: the program was ended by a signal; status holds its number
    logRefused,  // the log could not be written: the program was not started
    notStarted,  // the program could not be started
  };
  How how = How::notStarted;
  int status = 0;
  std::string reason;  // the system's words, for logRefused and notStarted
};

// Runs `program` (a path, never looked up) with `arguments` (argument 0 first), each handed on
// as it is (no shell, no word splitting of its own; on Windows the command line quoted so that
// the program's C runtime splits it back into these arguments). Its standard output and error
// go to `logPath`, made or emptied for this run and never written through a link. Waits until
// the program has ended; SIGTERM and SIGHUP that reach the launcher meanwhile are passed on to
// the program (a hang-up of GRIDLOG's, or its SIGTERM, reaches DOSBox as it did before the
// launcher was a program), and the kernel hangs the program up if the launcher dies (Linux).
Ended runWithLog(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath);

// The exit status for the launcher that ends as the program ended: its exit status; for a
// program ended by a signal, the launcher first ends by the same signal where it can (the
// status a shell shows is then that of the program), else 128 + its number.
int endAsItEnded(const Ended& ended);

}  // namespace gridlog::dosbox_host
