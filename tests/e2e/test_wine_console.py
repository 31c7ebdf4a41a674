"""End-to-end: the 80x25 emulator reads a Windows console program's screen under Wine.

Wine's console draws on the pseudo-terminal with VT sequences of its own (it keeps the
program's screen and repaints it, hides the cursor around each update, ends lines CR CR LF),
so the session table's Windows runs read the emulated screen, never the byte stream. This case
holds that reading against the Linux build: `wine gridlog-rd.exe journal show --help` and the
Linux gridlog-rd's leave the same 25 rows on the emulated screen, the exit status is 0, and the
terminal mode that Wine changes while it runs is put back as it was found.

That help has a line of exactly 80 columns: a console without ENABLE_VIRTUAL_TERMINAL_PROCESSING
wraps at once after the 80th column, as Windows' own console does, so such a line written
before its line end was followed by an empty row there; gridlog-rd.exe takes VT processing for
its run (platform/console_output.h), and the line wraps as a VT100 wraps it, only when the next
character comes.

And a line typed at a Windows program's prompt (standin_saves_on_screen): gridlog-standin.exe
asks for the results file's name and saves it as the Linux build's stand-in does.

--gridlog names the Windows program (gridlog-rd.exe, gridlog-standin.exe), --game the Linux
build's; skipped (status 77) without the Windows build or Wine.
"""

import os
import sys

sys.dont_write_bytecode = True

from harness import (GameDir, Session, check, check_bytes, check_equal, patched_race_cfg, run_cases,  # noqa: E402
                     wine_environment)


def rd_usage_on_screen(ctx):
    linux = Session(ctx.game, ["journal", "show", "--help"], cwd=ctx.directory, record_mode=True)
    ctx.sessions.append(linux)
    check_equal((0, None), linux.wait_for_end(), "exit status of the Linux build's gridlog-rd journal show --help")
    check(any(len(row) == 80 for row in linux.rows()), "a line of the help fills the 80 columns")
    windows = Session("wine", [ctx.gridlog, "journal", "show", "--help"], cwd=ctx.directory, env=wine_environment(),
                      screen_only=True, record_mode=True)
    ctx.sessions.append(windows)
    windows.expect("Usage: gridlog-rd journal show [OPTIONS] FILE")
    check_equal((0, None), windows.wait_for_end(), "exit status of wine gridlog-rd.exe journal show --help")
    check(any(windows.rows()), "the Windows build drew something")
    check_equal(linux.rows(), windows.rows(), "the screen after journal show --help, Linux build against Windows build")
    check_equal(windows.mode_at_start(), windows.stty(), "the terminal mode after wine")


def standin_saves_on_screen(ctx):
    """A line typed at a Windows program's prompt: gridlog-standin.exe under Wine, in the sample
    game directory with the event's race CFG file, asks "Save results as: " and saves the typed
    name as the Linux build's stand-in does: the same screen, the same results file."""
    kept = {}
    for target, game in (("linux", ctx.game), ("wine", ctx.gridlog)):
        g = GameDir(os.path.join(ctx.directory, target), game)
        g.write()
        g.write_file("race.cfg", patched_race_cfg(g.race_cfg, g.settings))
        if target == "linux":
            s = Session(g.path("game.exe"), [], cwd=g.root, record_mode=True, screen_only=True)
        else:
            s = Session("wine", ["game.exe"], cwd=g.root, env=wine_environment(), record_mode=True, screen_only=True)
        ctx.sessions.append(s)
        s.expect("NASCAR 2 (GRIDLOG stand-in)\n")
        s.expect("Save results as: ")
        s.type_line("abcr07g5.stn")
        s.expect("Results saved as ABCR07G5.STN\n")
        check_equal((0, None), s.wait_for_end(), "exit status of the %s stand-in" % target)
        check_equal(s.mode_at_start(), s.stty(), "the terminal mode after the %s stand-in" % target)
        kept[target] = (s.rows(), g.read_file("ABCR07G5.STN"))
    check_equal(kept["linux"][0], kept["wine"][0], "the screen, Linux build against Windows build")
    check_bytes(kept["linux"][1], kept["wine"][1], "the results file, Linux build against Windows build")


if __name__ == "__main__":
    run_cases({"rd_usage_on_screen": rd_usage_on_screen, "standin_saves_on_screen": standin_saves_on_screen})
