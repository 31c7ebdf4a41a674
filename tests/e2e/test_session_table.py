"""End-to-end: the session table, one set of cases for the Linux build and for the Windows build
under Wine (--target wine: `wine gridlog.exe`, gridlog-standin.exe as the game).

Each case lays out the sample game directory and drives whole runs on the 80x25 terminal,
reading the screen as a driver sees it, so that the same steps hold for both builds:

- complete_session: a new driver's whole session; the package byte for byte as the league's
  format gives it, every game file back, the terminal mode as it was found;
- ctrl_c_at_prompt: Ctrl-C typed at the initials prompt ends the run as an interrupt, nothing
  changed;
- ctrl_c_during_game: Ctrl-C typed while the game waits ends the game, not the tool: the
  missing-results message, everything put back, exit status 1;
- missing_results: the game saves nothing: the message, everything back, exit status 1;
- kill_during_game: the tool killed (kill -9) while the game runs: the game ends with it, the
  journal stays, and the next start puts every file back and then makes a whole session;
- two_runs_at_once: a second run in the same directory refuses and changes nothing; the first
  completes.

Under Wine each case runs with the Linux build first, in a directory of its own, and the two
directories must then hold the same files byte for byte (harness.run_cases). Wine's console
(8.0) breaks the row written after a cursor move or clear made inside a row in two, and does
not end a line read on Ctrl-C (the README's Developing section): a screen showing a prompt on
two rows, or a Ctrl-C at a prompt that ends nothing, is one of those.
"""

import os
import signal
import sys
import time

sys.dont_write_bytecode = True

from harness import (car_file, check, check_bytes, check_equal, check_tree_back, package_bytes,  # noqa: E402
                     patched_race_cfg, reap_orphan, run_cases, type_new_driver)

RESULTS = "abcr07g5.stn"
SAVED = "ABCR07G5.STN"
PACKAGE = "abcr07g5.res"
SAVE_PROMPT = "Save results as: "
GAME_BANNER = "NASCAR 2 (GRIDLOG stand-in)\n"
WIND_LINE = "and winds from the 'North' at '15' mph\n"
ANNOUNCED = "Remember - your result filename MUST be: '%s' !!!!\n" % RESULTS
CLOSING = "\n\nEverything went ok, so now send '%s' file to the Race Directors\n\nSee you !\n" % PACKAGE
MISSING = ("\n\nI can't find correctly named results file !!!!\nThe correct name should be '%s'\n"
           "As penalty you should run this util once again and run the session again !" % RESULTS)
INTERRUPTED = "\nGRIDLOG was interrupted ("
EARLIER_RUN = "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n"
ALL_BACK = "Every game file is back as it was.\n"
ANOTHER_RUN = "\nAnother run of GRIDLOG is working in this directory.\nGRIDLOG stops here; nothing was changed.\n"
CTRL_C = b"\x03"
RUN_LOCK = "gridlog.lck"

# A Windows console program that Ctrl-C ends exits with STATUS_CONTROL_C_EXIT (0xC000013A), as
# the Windows build ends on Ctrl-C where the Linux build ends by SIGINT; a Linux parent (here,
# wine's caller) sees its low byte.
STATUS_CONTROL_C_EXIT = 0xC000013A


def ended_by_ctrl_c(ctx):
    """(exit status, terminating signal) of a run that Ctrl-C ended."""
    if ctx.target == "wine":
        return STATUS_CONTROL_C_EXIT & 0xFF, None
    return None, signal.SIGINT


def start(ctx, arguments=()):
    return ctx.spawn(arguments, record_mode=True)


def game_processes(g, sessions):
    """The game's processes: those whose command line names game.exe and that run in the game
    directory (by their working directory, or the directory named in Wine's command line)."""
    root = os.path.realpath(g.root)
    tools = {s.child.pid for s in sessions}
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in tools:
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().decode("latin-1").replace("\0", " ")
            with open("/proc/%s/stat" % entry) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    reap_orphan(int(entry))
                    continue
            directory = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if "game.exe" in command.lower() and (directory == root or os.path.basename(root) in command):
            found.append(int(entry))
    return found


def wait_until_gone(g, sessions, timeout_s):
    deadline = time.monotonic() + timeout_s
    while game_processes(g, sessions):
        if time.monotonic() > deadline:
            raise AssertionError("the game still runs %.0f s later: %r" % (timeout_s, game_processes(g, sessions)))
        time.sleep(0.05)


def expected_package(g, results):
    return package_bytes(race_number=7, division_key="G", session_kind=1, car_count=len(g.car_names),
                         initials="abc", track_name="OVAL", results=results,
                         race_cfg_after=patched_race_cfg(g.race_cfg, g.settings), verify_flag=0,
                         first_text=b"driver 0", byte_at_28=car_file(0)[28])


def to_the_game(s, exe_and_parameters=("game.exe", "")):
    """A new driver's dialogue, the briefing and the announcement, up to the stand-in's banner."""
    type_new_driver(s, exe_and_parameters, division_and_session="Gr")
    s.expect(WIND_LINE)
    s.expect(ANNOUNCED)
    s.expect(GAME_BANNER)


def answer_from_the_initials(s):
    """The dialogue's answers from the initials prompt on (shown already) to the session key."""
    s.type_line("abc")
    s.expect("Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ")
    s.type_line("TRACKS")
    s.expect("Please input CARS directory (ie. CARS, ZEPHAC etc.): ")
    s.type_line("CARS")
    s.expect("Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ")
    s.type_line("race.cfg")
    s.expect("(y/n)")
    s.press("n")
    s.expect("Please input Race number: ")
    s.type_line("7")
    s.expect("Select key (G-Grand National, L-Late Models): ")
    s.press("G")
    s.expect("(q-Qual, r-Race): ")
    s.press("r")


def check_package_and_files(g, before):
    results = g.read_file(SAVED)
    check_bytes(expected_package(g, results), g.read_file(PACKAGE), "the results package")
    check_tree_back(g, before, [SAVED, PACKAGE])


def complete_session(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = start(ctx)
    to_the_game(s)
    s.expect(SAVE_PROMPT)
    s.type_line(RESULTS)
    s.expect("Results saved as %s\n" % SAVED)
    s.expect(CLOSING)
    check_equal((0, None), s.wait_for_end(), "exit status and signal")
    check_equal("See you !", [row for row in s.rows() if row][-1], "the last row")
    check_equal(s.mode_at_start(), s.stty(), "the terminal mode after the run")
    check_package_and_files(g, before)


def ctrl_c_at_prompt(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = start(ctx)
    s.expect("Please enter your Nascar2 exe filename e.g. nascar2.exe: ")
    s.type_line("game.exe")
    s.expect("Input parameters e.g. -h -f, (Enter when none): ")
    s.type_line("")
    s.expect("Please input your initials: ")
    s.wait_for_quiet()
    s.send_raw(CTRL_C)
    s.expect(INTERRUPTED)
    check_equal(ended_by_ctrl_c(ctx), s.wait_for_end(), "exit status and signal")
    check_equal(s.mode_at_start(), s.stty(), "the terminal mode after the run")
    check_tree_back(g, before)


def ctrl_c_during_game(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = start(ctx)
    to_the_game(s)
    s.expect(SAVE_PROMPT)
    check(game_processes(g, ctx.sessions), "the game runs")
    s.wait_for_quiet()
    s.send_raw(CTRL_C)
    s.expect(MISSING)
    check_equal((1, None), s.wait_for_end(), "exit status and signal")
    check(not s.has_shown(INTERRUPTED), "the tool itself was not interrupted")
    wait_until_gone(g, ctx.sessions, 5)
    check_equal(s.mode_at_start(), s.stty(), "the terminal mode after the run")
    check_tree_back(g, before)


def missing_results(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = start(ctx)
    to_the_game(s, ("game.exe", "-n"))
    s.expect("No results saved\n")
    s.expect(MISSING)
    check_equal((1, None), s.wait_for_end(), "exit status and signal")
    check(not s.has_shown("Everything went ok"), "no closing message")
    check_equal(s.mode_at_start(), s.stty(), "the terminal mode after the run")
    check_tree_back(g, before)


def kill_during_game(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    first = start(ctx)
    to_the_game(first)
    first.expect(SAVE_PROMPT)
    check(game_processes(g, ctx.sessions), "the game runs")
    os.kill(first.child.pid, signal.SIGKILL)
    wait_until_gone(g, ctx.sessions, 5)
    first.wait_for_end()
    check(g.exists("gridlog.jnl"), "the dead run left its journal")
    check(g.read_file("CARS/car0.car") != g.car_file(0), "the dead run left car 0 with the event's values")

    second = start(ctx, ["game.exe", "-s", RESULTS])
    second.expect(EARLIER_RUN + ALL_BACK)
    second.expect("Please input your initials: ")
    # Every game file as before the first run; the Windows build's directory lock, gridlog.lck,
    # stands in the directory while its run lasts (the Linux build's lock is no file).
    check_tree_back(g, before, [RUN_LOCK] if ctx.target == "wine" else [])
    answer_from_the_initials(second)
    second.expect("Results saved as %s\n" % SAVED)
    second.expect(CLOSING)
    check_equal((0, None), second.wait_for_end(), "exit status and signal of the next start")
    check_equal(second.mode_at_start(), second.stty(), "the terminal mode after the next start")
    check_package_and_files(g, before)


def two_runs_at_once(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    first = start(ctx)
    to_the_game(first)
    first.expect(SAVE_PROMPT)
    during = g.snapshot()
    second = start(ctx)
    second.expect(ANOTHER_RUN)
    check_equal((1, None), second.wait_for_end(), "exit status of the second run")
    check_tree_back(g, during)
    first.type_line(RESULTS)
    first.expect(CLOSING)
    check_equal((0, None), first.wait_for_end(), "exit status of the first run")
    check_equal(first.mode_at_start(), first.stty(), "the terminal mode after the first run")
    check_package_and_files(g, before)


if __name__ == "__main__":
    run_cases({
        "complete_session": complete_session,
        "ctrl_c_at_prompt": ctrl_c_at_prompt,
        "ctrl_c_during_game": ctrl_c_during_game,
        "missing_results": missing_results,
        "kill_during_game": kill_during_game,
        "two_runs_at_once": two_runs_at_once,
    })
