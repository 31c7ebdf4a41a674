"""End-to-end: gridlog's dialogue on a real terminal, up to the missing event config file.

Each case runs in a directory of its own that holds only what the case says (an empty
game.exe, perhaps a lapbook.ini): no cfg.dat, so every run ends at the two missing-config
messages with exit status 1, before any game file could be touched.
"""

import os
import sys

sys.dont_write_bytecode = True

from harness import TITLE_LINE, check, check_equal, run_cases  # noqa: E402

EXE_PROMPT = "Please enter your Nascar2 exe filename e.g. nascar2.exe: "
RUN_PARAMETERS_PROMPT = "Input parameters e.g. -h -f, (Enter when none): "
INITIALS_PROMPT = "Please input your initials: "
TRACKS_PROMPT = "Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): "
CARS_PROMPT = "Please input CARS directory (ie. CARS, ZEPHAC etc.): "
CFG_PROMPT = "Please input CFG file name (ie. race.cfg, ZEPHA.cfg): "
SAVE_QUESTION = "\nOK ! Should I create/save parameters for future use (y/n)"
RACE_NUMBER_PROMPT = "Please input Race number: "
NO_CFG_DAT = ("\n\nI can't found 'cfg.dat' in the current directory\nPlease input the config filename\n"
              " ie. '01pocono' (do not add '.dat' extension !): ")
NOT_FOUND = ("Sorry, '01pocono.dat' config file was not found in current directory\n"
             "Please check the filenames and run the util again\n")


def check_banner(session):
    rows = session.rows()
    check_equal(TITLE_LINE, rows[0], "row 1")
    check(rows[1] and rows[2], "credits and dedication on rows 2 and 3: %r" % rows[1:3])
    check_equal("", rows[3], "row 4")


def check_rows(session, expected, what):
    """expected: {row number: text}; every row the map does not name must be empty."""
    rows = session.rows()
    for number in range(5, 26):
        check_equal(expected.get(number, ""), rows[number - 1], "%s, row %d" % (what, number))


def end_at_missing_config(session, directory_before):
    """From the race number prompt on: race 7, no cfg.dat, a typed name that is not there."""
    session.expect(RACE_NUMBER_PROMPT)
    check_banner(session)
    check_rows(session, {5: RACE_NUMBER_PROMPT.rstrip()}, "after the banner before the race number")
    session.type_line("7")
    session.expect(NO_CFG_DAT)
    session.type_line("01POCONO")
    session.expect(NOT_FOUND)
    check_equal((1, None), session.wait_for_end(), "exit status and signal")
    check_rows(session, {
        5: RACE_NUMBER_PROMPT + "7",
        8: "I can't found 'cfg.dat' in the current directory",
        9: "Please input the config filename",
        10: " ie. '01pocono' (do not add '.dat' extension !): 01POCONO",
        11: "Sorry, '01pocono.dat' config file was not found in current directory",
        12: "Please check the filenames and run the util again",
    }, "at the end")
    check_equal(directory_before, sorted(os.listdir(session.cwd)), "files in the directory")


def new_driver_without_config(ctx):
    """A new driver in a directory that holds only an empty game.exe: the manual entry on
    its rows, a re-asked initials line, no save, then the missing event config."""
    ctx.game_dir(with_standin=False).install_game()
    s = ctx.spawn()
    mode_at_start = s.stty()

    s.expect(EXE_PROMPT)
    check_banner(s)
    check_rows(s, {6: EXE_PROMPT.rstrip()}, "the executable prompt")
    s.type_line("GAME.EXE")
    s.expect(RUN_PARAMETERS_PROMPT)
    check_rows(s, {6: EXE_PROMPT + "GAME.EXE", 7: RUN_PARAMETERS_PROMPT.rstrip()}, "the run parameters prompt")
    s.type_line("")

    # Row 7, where the run parameters prompt stood, is cleared for the initials; two letters
    # are asked again without a word.
    s.expect(INITIALS_PROMPT)
    check_rows(s, {6: EXE_PROMPT + "GAME.EXE", 7: INITIALS_PROMPT.rstrip()}, "the initials prompt")
    s.type_line("ab")
    s.expect(INITIALS_PROMPT)
    check_rows(s, {6: EXE_PROMPT + "GAME.EXE", 7: INITIALS_PROMPT.rstrip()}, "the initials asked again")
    s.type_line("ABC")

    s.expect(TRACKS_PROMPT)
    check_equal(TRACKS_PROMPT.rstrip(), s.row(9), "row 9")
    s.type_line("TRACKS")
    s.expect(CARS_PROMPT)
    check_equal(CARS_PROMPT.rstrip(), s.row(11), "row 11")
    s.type_line("CARS")
    s.expect(CFG_PROMPT)
    check_equal(CFG_PROMPT.rstrip(), s.row(13), "row 13")
    s.type_line("race.cfg")
    s.expect(SAVE_QUESTION)
    check_rows(s, {
        6: EXE_PROMPT + "GAME.EXE",
        7: INITIALS_PROMPT + "ABC",
        9: TRACKS_PROMPT + "TRACKS",
        11: CARS_PROMPT + "CARS",
        13: CFG_PROMPT + "race.cfg",
        15: SAVE_QUESTION.strip(),
    }, "the save question")
    # Keys that answer nothing are passed over silently; the yes/no key is not echoed.
    s.press("x")
    s.press("n")

    end_at_missing_config(s, ["game.exe"])
    check_equal(mode_at_start, s.stty(), "the terminal mode after the run")


def parameters_file_accepted_and_saved(ctx):
    """A lapbook.ini with bare LF line ends, accepted: the six values shown, the directories
    and race CFG name upper-cased; saved back with CR LF and the initials lower-cased."""
    g = ctx.game_dir(with_standin=False)
    g.install_game()
    g.write_file("lapbook.ini", b"game.exe\n-h -f\nABC\ntracks\nCars\nrace.cfg\n")
    s = ctx.spawn()

    s.expect("I found existed INI file, do you want to use it (y/n)")
    check_banner(s)
    check_equal("I found existed INI file, do you want to use it (y/n)", s.row(5), "row 5")
    s.press("y")
    s.expect("Are those values OK ? (y/n)")
    check_rows(s, {
        5: "I found existed INI file, do you want to use it (y/n)",
        6: "I found:",
        7: "  EXE file name:  game.exe",
        8: "  run parameters: -h -f",
        9: "  your initials:  ABC",
        10: "  your TRACKS are located in: TRACKS",
        11: "  your CARS are located in:   CARS",
        12: "  your config name is:        RACE.CFG",
        13: "Are those values OK ? (y/n)",
    }, "the values shown")
    s.press("y")
    s.expect(SAVE_QUESTION)
    check_equal(SAVE_QUESTION.strip(), s.row(14), "row 14")
    s.press("y")

    end_at_missing_config(s, ["game.exe", "lapbook.ini"])
    check_equal(b"game.exe\r\n-h -f\r\nabc\r\nTRACKS\r\nCARS\r\nRACE.CFG\r\n", g.read_file("lapbook.ini"),
                "lapbook.ini as saved")


def help_and_version(ctx):
    """The two words every command-line tool answers, and nothing else happens."""
    s = ctx.spawn(["--help"])
    s.expect("Usage: gridlog [GAME.EXE [ARG...]]")
    check_equal((0, None), s.wait_for_end(), "exit status of --help")
    # The help fits the driver's 80 columns: no line of it runs onto the next row.
    wide = [line for line in s.transcript.decode("latin-1").replace("\r", "").split("\n") if len(line) > 80]
    check_equal([], wide, "lines of --help wider than 80 columns")
    s = ctx.spawn(["--version"])
    s.expect(TITLE_LINE + "\n")
    check_equal((0, None), s.wait_for_end(), "exit status of --version")
    check_equal([], os.listdir(ctx.directory), "files in the directory")


if __name__ == "__main__":
    run_cases({
        "new_driver_without_config": new_driver_without_config,
        "parameters_file_accepted_and_saved": parameters_file_accepted_and_saved,
        "help_and_version": help_and_version,
    })
