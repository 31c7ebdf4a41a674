"""End-to-end: a session whose game is a DOS program run under DOSBox, set up as the README's
recipe says.

The sample game directory gets the recipe's launcher dbox.exe (the built gridlog-dosbox,
GRIDLOG_DOSBOX_LAUNCHER) and the DOS stand-in GAME.BAT (demo/dosbox/), and a dbox.cfg that
names GAME.BAT as the DOS game. gridlog is started as `gridlog dbox.exe OVAL abcr07g5.stn`,
so the launcher gets the track's name and the announced name as its arguments and hands them
on to GAME.BAT inside DOSBox, which reads the patched
track text and race CFG file and saves them, concatenated, as the results file; DOS writes its
name upper-cased. DOSBox runs headless (SDL's dummy video and audio drivers) with a temporary
HOME. Its exit status carries nothing, so the case checks the files: the results file, the
package built from it, and every game file back byte for byte; and that nothing of DOSBox's
own output reached the driver's screen (it is in dbox.log). A second case runs the launcher
alone: it says so when no game is named, DBOX_GAME wins over dbox.cfg, and the
configuration it wrote on its first run is kept on the next. (test_dosbox_launcher.py holds
the launcher to the rest of its promises with a stand-in for DOSBox.)

Where dosbox is not installed or cannot start headless, the script ends with status 77,
which CTest reports as a skipped test.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

from harness import (car_file, check, check_bytes, check_equal, check_tree_back,  # noqa: E402
                     package_bytes, patched_race_cfg, run_cases, type_new_driver)

SKIPPED = 77
RECIPE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "dosbox")
# DOSBox starts in well under a second; a loaded CI machine gets far more.
DOSBOX_TIMEOUT_S = 120


def headless_environment(home):
    environment = dict(os.environ)
    environment.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "HOME": home,
                        "TMPDIR": home})
    return environment


def dosbox_runs_headless():
    """Whether dosbox is there and can run a DOS command that writes a file, without a display.
    Asked of dosbox directly, not through the launcher: a launcher that fails must fail the test."""
    dosbox = shutil.which("dosbox")
    if dosbox is None:
        print("skipped: no dosbox on PATH")
        return False
    probe = tempfile.mkdtemp(prefix="e2e-dosbox-probe-")
    try:
        conf = os.path.join(probe, "probe.conf")
        with open(conf, "w") as f:
            f.write("[midi]\nmpu401=none\nmididevice=none\n[autoexec]\n")
        drive = os.path.join(probe, "c")
        os.mkdir(drive)
        try:
            subprocess.run([dosbox, "-conf", conf, "-c", 'mount c "%s"' % drive, "-c", "c:",
                            "-c", "echo ok> PROBE.TXT", "-c", "exit"],
                           env=headless_environment(probe), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=DOSBOX_TIMEOUT_S, check=False)
        except (OSError, subprocess.TimeoutExpired) as fault:
            print("skipped: dosbox did not run headless: %s" % fault)
            return False
        if not os.path.exists(os.path.join(drive, "PROBE.TXT")):
            print("skipped: dosbox started headless but ran no DOS command")
            return False
        return True
    finally:
        shutil.rmtree(probe, ignore_errors=True)


def install_recipe(g, game="GAME.BAT"):
    """The README's steps: the launcher as dbox.exe, the DOS stand-in, and dbox.cfg naming
    the DOS game."""
    shutil.copy(os.environ["GRIDLOG_DOSBOX_LAUNCHER"], g.path("dbox.exe"))
    shutil.copy(os.path.join(RECIPE_DIR, "GAME.BAT"), g.path("GAME.BAT"))
    if game is not None:
        g.write_file("dbox.cfg", b"game=%s\n" % game.encode())


def temporary_home(ctx):
    home = os.path.join(ctx.directory, "..", os.path.basename(ctx.directory) + "-home")
    os.makedirs(home)
    return home


def without_escape_sequences(text):
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)


def session_under_dosbox(ctx):
    g = ctx.game_dir(with_standin=False)
    g.write()
    install_recipe(g)
    home = temporary_home(ctx)
    try:
        before = g.snapshot()
        s = ctx.spawn(["dbox.exe", "OVAL", "abcr07g5.stn"], env=headless_environment(home),
                      timeout_s=DOSBOX_TIMEOUT_S)

        type_new_driver(s, None, division_and_session="Gr")
        s.expect("Remember - your result filename MUST be: 'abcr07g5.stn' !!!!\n")
        s.expect("Have a great race !!!")
        s.expect("\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors"
                 "\n\nSee you !\n")
        check_equal((0, None), s.wait_for_end(), "exit status and signal")

        # Between the announcement and the closing message the game ran in DOSBox's own
        # window: nothing of DOSBox reached the driver's screen, it is in dbox.log.
        transcript = s.transcript.decode("latin-1")
        while_the_game_ran = transcript.split("Have a great race !!!", 1)[1].split("Everything went ok", 1)[0]
        check_equal("", without_escape_sequences(while_the_game_ran).strip(),
                    "what the screen showed while the game ran")
        check(b"DOSBox" in g.read_file("dbox.log"), "dbox.log holds DOSBox's own output")
        check(b"[autoexec]" in g.read_file("dbox.conf"), "dbox.conf is DOSBox's configuration")

        # GAME.BAT saved what it read under DOS: the event's track text, then the race CFG file
        # as the event's patch left it; DOS upper-cased the name.
        check("abcr07g5.stn" not in os.listdir(g.root), "the results file has DOS's upper-case name")
        results = g.read_file("ABCR07G5.STN")
        check_bytes(g.track_text + patched_race_cfg(g.race_cfg, g.settings), results,
                    "the results file that GAME.BAT wrote")
        expected = package_bytes(race_number=7, division_key="G", session_kind=1,
                                 car_count=len(g.car_names), initials="abc", track_name="OVAL",
                                 results=results, race_cfg_after=patched_race_cfg(g.race_cfg, g.settings),
                                 verify_flag=0, first_text=b"driver 0", byte_at_28=car_file(0)[28])
        check_bytes(expected, g.read_file("abcr07g5.res"), "the results package")
        check_tree_back(g, before, ["ABCR07G5.STN", "abcr07g5.res", "dbox.conf", "dbox.log"])
    finally:
        shutil.rmtree(home, ignore_errors=True)


def run_launcher(g, arguments, environment):
    return subprocess.run([g.path("dbox.exe")] + arguments, cwd=g.root, env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=DOSBOX_TIMEOUT_S)


def launcher_settings(ctx):
    g = ctx.game_dir(with_standin=False)
    g.write()
    install_recipe(g, game=None)
    home = temporary_home(ctx)
    try:
        environment = headless_environment(home)
        environment.pop("DBOX_GAME", None)

        # Neither dbox.cfg nor DBOX_GAME: the launcher says what to write, and DOSBox never starts.
        done = run_launcher(g, ["OVAL", "first.stn"], environment)
        check_equal(1, done.returncode, "the launcher's status without a game")
        check_equal(b"", done.stdout, "the launcher's standard output without a game")
        check(b"game=NASCAR2.EXE" in done.stderr and b"DBOX_GAME" in done.stderr,
              "the launcher names both ways to set the game: %r" % done.stderr)
        check(not g.exists("dbox.log") and not g.exists("dbox.conf"), "DOSBox was not started")

        # The shipped dbox.cfg names the real game; DBOX_GAME wins over it. The configuration
        # written on the first run is kept on the next, with the driver's change.
        shutil.copy(os.path.join(RECIPE_DIR, "dbox.cfg"), g.path("dbox.cfg"))
        environment["DBOX_GAME"] = "GAME.BAT"
        done = run_launcher(g, ["OVAL", "first.stn"], environment)
        check_equal(b"", done.stdout + done.stderr, "the launcher's own output")
        check(g.exists("FIRST.STN"), "GAME.BAT, named by DBOX_GAME, saved FIRST.STN")
        tuned = g.read_file("dbox.conf").replace(b"cycles=auto", b"cycles=max")
        g.write_file("dbox.conf", tuned)
        done = run_launcher(g, ["OVAL", "second.stn"], environment)
        check(g.exists("SECOND.STN"), "the second run saved SECOND.STN")
        check_bytes(tuned, g.read_file("dbox.conf"), "dbox.conf after the second run")
        check_equal([], [name for name in os.listdir(g.root) if name.startswith("dbox.conf.")],
                    "temporary configuration files left")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if not dosbox_runs_headless():
        sys.exit(SKIPPED)
    run_cases({"session_under_dosbox": session_under_dosbox, "launcher_settings": launcher_settings})
