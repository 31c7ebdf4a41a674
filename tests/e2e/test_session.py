"""End-to-end: whole sessions of gridlog against the stand-in game, with the real waits.

Each case lays out the sample game directory, runs one session on an 80x25 terminal and
checks the screen, the exit status, the results package byte for byte and that every game
file is back as it was. The three cases reach the game by its three routes: the typed run
parameters (none, then the game asks "Save results as: " on the terminal), gridlog's own
command-line arguments, and typed run parameters that the game obeys.
"""

import os
import sys
import time

sys.dont_write_bytecode = True

from harness import (TITLE_LINE, car_file, check, check_bytes, check_equal, check_tree_back,  # noqa: E402
                     package_bytes, patched_race_cfg, run_cases, type_new_driver)

# The tool under test may be gridlog-shortwaits, whose seconds are shorter (the sanitizer pass).
SECOND_S = int(os.environ.get("GRIDLOG_E2E_SECOND_MS", "1000")) / 1000
BRIEFING_PAUSE_S = 5 * SECOND_S
ANNOUNCEMENT_PAUSE_S = 3 * SECOND_S


def announcement(results_name):
    return ("\n\nNow: the Nascar 2 will be executed, run you session, and after it\n"
            "save the results according to the naming convention\n"
            "then exit the game, and results will be stored for you\n\n"
            "Remember - your result filename MUST be: '%s' !!!!\n\n"
            "Have a great race !!!\n\n" % results_name)


def closing(package_name):
    return ("\n\nEverything went ok, so now send '%s' file to the Race Directors"
            "\n\nSee you !\n" % package_name)


def missing_results(results_name):
    return ("\n\nI can't find correctly named results file !!!!\nThe correct name should be '%s'\n"
            "As penalty you should run this util once again and run the session again !" % results_name)


def check_briefing(s, results_name):
    """The briefing after the banner, then the announcement; returns when the game starts,
    with the time the briefing appeared."""
    s.expect("\n\nWelcome to 'OVAL' track, where we will compete in a '50 percent' race\n"
             "of '200' laps (which means '100' laps)\n"
             "with the weather of '85' degrees\n"
             "and winds from the 'North' at '15' mph\n")
    shown_at = time.monotonic()
    rows = s.rows()
    check_equal(TITLE_LINE, rows[0], "row 1 of the briefing")
    check_equal(["", "", ""], rows[3:6], "rows 4 to 6 of the briefing")
    check_equal("Welcome to 'OVAL' track, where we will compete in a '50 percent' race", rows[6], "row 7")
    check_equal("and winds from the 'North' at '15' mph", rows[9], "row 10")
    s.expect(announcement(results_name))
    return shown_at


def check_game_saw_the_event(s, track_shown_as="OVAL"):
    """The stand-in's account of the game files: the patched race CFG, the event's track text
    (LAPS 200, not the game's own LAPS 500) and the field of the event's field list."""
    s.expect("NASCAR 2 (GRIDLOG stand-in)\n")
    s.expect("Race CFG race.cfg: field list gn, 50 percent, temperature 855, wind 150 from 64\n")
    s.expect("Track %s: LAPS 200\n" % track_shown_as)
    s.expect("Field gn.lst: car0.car car1.car car2.car\n")


def expected_package(g, division_key, session_kind, results, verify_flag):
    car0 = car_file(0)
    return package_bytes(race_number=7, division_key=division_key, session_kind=session_kind,
                         car_count=len(g.car_names), initials="abc", track_name="OVAL", results=results,
                         race_cfg_after=patched_race_cfg(g.race_cfg, g.settings), verify_flag=verify_flag,
                         first_text=b"driver 0", byte_at_28=car0[28])


def complete_run(ctx):
    """A new driver's whole session, typed on the terminal: no run parameters, so the game asks
    "Save results as: " and the driver types the announced name in lower case."""
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = ctx.spawn()
    mode_at_start = s.stty()

    type_new_driver(s, ("game.exe", ""), division_and_session="Gr")
    briefing_at = check_briefing(s, "abcr07g5.stn")
    check_game_saw_the_event(s)
    check(time.monotonic() - briefing_at >= BRIEFING_PAUSE_S + ANNOUNCEMENT_PAUSE_S - SECOND_S,
          "the briefing and the announcement waited their 8 seconds")
    s.expect("Save results as: ")
    s.type_line("abcr07g5.stn")
    s.expect("Results saved as ABCR07G5.STN\n")
    s.expect(closing("abcr07g5.res"))
    check_equal((0, None), s.wait_for_end(), "exit status and signal")
    rows = s.rows()
    check_equal(["Everything went ok, so now send 'abcr07g5.res' file to the Race Directors", "", "See you !"],
                rows[-4:-1], "the last rows")
    check_equal(mode_at_start, s.stty(), "the terminal mode after the run")

    results = g.read_file("ABCR07G5.STN")
    check(b"  1  car0.car\r\n  2  car1.car\r\n  3  car2.car\r\n" in results, "the results table lists the field")
    package = g.read_file("abcr07g5.res")
    # Race 7, division G as typed, race, 3 cars, abc, 4 letters of OVAL in capitals.
    check_bytes(bytes.fromhex("07 47 01 03 00 61 62 63 04 4F 56 41 4C"), package[:13], "the package head")
    check_bytes(expected_package(g, "G", 1, results, 0), package, "the results package")
    check_tree_back(g, before, ["ABCR07G5.STN", "abcr07g5.res"])


def tampering_run(ctx):
    """gridlog started with the game and four arguments for it: the game saves by itself and
    changes car 1's setup. A stale results file and an old package are in the directory."""
    g = ctx.game_dir()
    g.write()
    g.write_file("abcr07g5.stn", b"an old results file")
    g.write_file("abcr07g5.res", b"an old package, longer than the new one could ever be " * 20)
    before = g.snapshot()
    del before["abcr07g5.stn"]
    del before["abcr07g5.res"]
    s = ctx.spawn(["game.exe", "-s", "abcr07g5.stn", "-x", "1"])

    type_new_driver(s, None, division_and_session="gr")
    check_equal("", s.row(6), "row 6 (no executable prompt)")
    check_briefing(s, "abcr07g5.stn")
    s.expect("\nI'm sorry but the previous abcr07g5.stn file will be deleted !\n")
    check_game_saw_the_event(s)
    s.expect("Car 1 (car0.car): setup value 0 changed from 1000 to 1001\n")
    s.expect("Results saved as ABCR07G5.STN\n")
    # The driver is not told what the check found: the same closing words, status 0.
    s.expect(closing("abcr07g5.res"))
    check_equal((0, None), s.wait_for_end(), "exit status and signal")

    results = g.read_file("ABCR07G5.STN")
    check_bytes(expected_package(g, "g", 1, results, 1), g.read_file("abcr07g5.res"), "the results package")
    # The tampered car file is back with its values from before the run.
    check_tree_back(g, before, ["ABCR07G5.STN", "abcr07g5.res"])


def nothing_saved(ctx):
    """The game is told by the typed run parameters to save nothing: the missing-results
    message, everything put back, exit status 1, and no package. The run parameters reach the
    game as four arguments: -n, -r (the game leaves the terminal without echo and line editing,
    which the tool must put back) and the track, named in lower case."""
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = ctx.spawn()

    mode_at_start = s.stty()
    type_new_driver(s, ("game.exe", "-n -r -t oval"), division_and_session="Lq")
    check_briefing(s, "abcq07l5.stn")
    check_game_saw_the_event(s, track_shown_as="oval")
    s.expect("No results saved\n")
    s.expect(missing_results("abcq07l5.stn"))
    check_equal((1, None), s.wait_for_end(), "exit status and signal")
    check("Everything went ok" not in s.transcript.decode("latin-1"), "no closing message")
    check_equal(mode_at_start, s.stty(), "the terminal mode after the run")
    check_tree_back(g, before, [])


def typed_ahead_and_saved_under_a_wrong_name(ctx):
    """Keys typed while the briefing waits (a whole line, then part of one) are not echoed
    over it and never reach the game: the stand-in's "Save results as: " reads only what is
    typed after it. The driver then saves under a wrong name, and the missing-results message
    is followed by the name the game saved."""
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    s = ctx.spawn()
    mode_at_start = s.stty()

    type_new_driver(s, ("game.exe", ""), division_and_session="Gr")
    s.expect("and winds from the 'North' at '15' mph\n")
    s.send_raw(b"zzz\r")
    s.send_raw(b"qq")
    s.expect(announcement("abcr07g5.stn"))
    s.expect("Save results as: ")
    shown = s.transcript.decode("latin-1")
    check("zzz" not in shown and "qq" not in shown, "the keys typed during the waits are not echoed")
    s.type_line("xyzr07g5.stn")
    # The game's first input is the line typed at its own prompt, and nothing before it.
    s.expect("Results saved as XYZR07G5.STN\n")
    s.expect(missing_results("abcr07g5.stn"))
    s.expect("\nThe game saved 'XYZR07G5.STN' during this session: save it as 'abcr07g5.stn' next time.\n")
    check_equal((1, None), s.wait_for_end(), "exit status and signal")
    check_equal(mode_at_start, s.stty(), "the terminal mode after the run")
    check_tree_back(g, before, ["XYZR07G5.STN"])


if __name__ == "__main__":
    run_cases({
        "complete_run": complete_run,
        "tampering_run": tampering_run,
        "nothing_saved": nothing_saved,
        "typed_ahead_and_saved_under_a_wrong_name": typed_ahead_and_saved_under_a_wrong_name,
    })
