// gridlog-rd's text on a console. The program prints the Linux build's bytes (UTF-8 text,
// lines that fill the screen's width exactly, no escape sequence); a terminal on Linux shows
// them as UTF-8 and wraps a full line only when the next character comes. A Windows console
// shows bytes through its own code page (437 or 850, not UTF-8) and, without VT processing,
// wraps at once after the last column, so a line of exactly the console's width was followed
// by an empty row. On Windows this takes the console for the run: UTF-8 output and
// ENABLE_VIRTUAL_TERMINAL_PROCESSING (a VT100's wrap) on the standard output and error that
// are a console, both put back as they were found when the program ends (its return, exit,
// Ctrl-C, Ctrl-Break, the console's close). A pipe or a file is left alone. Nothing on POSIX.
#pragma once

namespace gridlog::console_output {

void takeForTheRun();

}  // namespace gridlog::console_output
