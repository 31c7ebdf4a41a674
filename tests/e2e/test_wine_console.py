"""End-to-end: the 80x25 emulator reads a Windows console program's screen under Wine.

Wine's console draws on the pseudo-terminal with VT sequences of its own (it keeps the
program's screen and repaints it, hides the cursor around each update, ends lines CR CR LF),
so the session table's Windows runs read the emulated screen, never the byte stream. This case
holds that reading against the Linux build: `wine gridlog-rd.exe journal --help` and the Linux
gridlog-rd's leave the same 25 rows on the emulated screen, the exit status is 0, and the
terminal mode that Wine changes while it runs is put back as it was found.

(A help whose lines are shorter than the screen: a console without
ENABLE_VIRTUAL_TERMINAL_PROCESSING, as gridlog-rd.exe leaves it, wraps at once after the 80th
column, as Windows' own console does, so an 80-column line written before its line end is
followed by an empty row there.)

--gridlog names gridlog-rd.exe, --game the Linux build's gridlog-rd; skipped (status 77)
without the Windows build or Wine.
"""

import sys

sys.dont_write_bytecode = True

from harness import Session, check, check_equal, run_cases, wine_environment  # noqa: E402


def rd_usage_on_screen(ctx):
    linux = Session(ctx.game, ["journal", "--help"], cwd=ctx.directory, record_mode=True)
    ctx.sessions.append(linux)
    check_equal((0, None), linux.wait_for_end(), "exit status of the Linux build's gridlog-rd journal --help")
    windows = Session("wine", [ctx.gridlog, "journal", "--help"], cwd=ctx.directory, env=wine_environment(), screen_only=True,
                      record_mode=True)
    ctx.sessions.append(windows)
    windows.expect("Usage: gridlog-rd journal [OPTIONS] SUBCOMMAND")
    check_equal((0, None), windows.wait_for_end(), "exit status of wine gridlog-rd.exe journal --help")
    check(any(windows.rows()), "the Windows build drew something")
    check_equal(linux.rows(), windows.rows(), "the screen after journal --help, Linux build against Windows build")
    check_equal(windows.mode_at_start(), windows.stty(), "the terminal mode after wine")


if __name__ == "__main__":
    run_cases({"rd_usage_on_screen": rd_usage_on_screen})
