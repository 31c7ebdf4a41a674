"""End-to-end: the demo command (demo/run.sh) as a newcomer runs it, answered on a pseudo-terminal.

The demo lays the demo league's game directory out in a temporary directory (here inside the
case's own directory, through TMPDIR), makes cfg.dat with gridlog-rd, waits for Enter, runs
gridlog there and the stand-in game after it, and ends with the Race Directors' report of the
package. The case types what the demo's own text tells a person to type, and checks that the
run ends with status 0, that the report finds the package clean and as the event sets it, and
that the demo's game files are back byte for byte.

Run with GRIDLOG_BUILD_DIR naming the build that holds gridlog, gridlog-rd and the stand-in;
the case sets GRIDLOG_DEMO_NO_BUILD=1 itself, so the demo does not build.

The build step gets a case of its own: the demo's scripts, copied into a root of the case's
own, run with a stand-in for cmake that reports progress and then fails, as a build on a
machine with a broken compiler would. A newcomer must see at once that the demo builds, see
it go on, and be told where the whole log is.
"""

import glob
import os
import re
import shutil
import stat
import sys

sys.dont_write_bytecode = True

from harness import Session, check, check_equal, check_tree_back, run_cases, tree_snapshot  # noqa: E402

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DEMO_COMMAND = os.path.join(SOURCE_ROOT, "demo", "run.sh")
DEMO_GAME = os.path.join(SOURCE_ROOT, "demo", "game")
# The demo's whole run: the briefing and announcement waits (8 seconds) and the reports.
DEMO_TIMEOUT_S = 60


class DemoDir:
    """The game directory the demo laid out, for check_tree_back."""

    def __init__(self, root):
        self.root = root

    def snapshot(self):
        return tree_snapshot(self.root)


# Where the cursor is placed (ESC [ row ; column H) a new screen line begins; the other control
# sequences take no column.
CURSOR_PLACED = re.compile(r"\x1b\[[0-9;]*H")
CONTROL_SEQUENCE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")
# A newcomer's temporary directory, for the lines that name it (the case's own is longer).
USUAL_DEMO_DIR = "/tmp/gridlog-demo-XXXXXX"


def check_lines_fit(transcript):
    """Every line the demo writes fits the 80 columns of the screen, the game directory named
    as a newcomer's /tmp would name it."""
    demo_dir = re.search(r"The demo game directory is (\S+)", transcript).group(1)
    lines = CURSOR_PLACED.sub("\n", transcript.replace(demo_dir, USUAL_DEMO_DIR)).replace("\r", "").split("\n")
    too_long = [line for line in (CONTROL_SEQUENCE.sub("", line) for line in lines) if len(line) > 80]
    check_equal([], too_long, "lines wider than 80 columns")


def demo_session(ctx):
    build_dir = os.environ.get("GRIDLOG_BUILD_DIR")
    check(build_dir is not None, "GRIDLOG_BUILD_DIR names the build directory")
    environment = dict(os.environ)
    environment.update({"GRIDLOG_DEMO_NO_BUILD": "1", "GRIDLOG_BUILD_DIR": build_dir,
                        "TMPDIR": ctx.directory})
    s = Session("/bin/bash", [DEMO_COMMAND], cwd=ctx.directory, env=environment, timeout_s=DEMO_TIMEOUT_S)
    ctx.sessions.append(s)

    s.expect("Press Enter to start gridlog as the driver... ")
    # On an 80x25 screen the event is shown by its briefing, so the line naming the game
    # directory is still there when the demo waits.
    check(any(row.startswith("The demo game directory is ") for row in s.rows()),
          "the line naming the demo's game directory is on the screen at the first prompt")
    check(any(row.startswith("Welcome to 'OVAL' track") for row in s.rows()), "the event's briefing is shown")
    s.type_line("")
    # No lapbook.ini in the demo's game directory: the manual entry.
    s.expect("Please enter your Nascar2 exe filename e.g. nascar2.exe: ")
    s.type_line("game.exe")
    s.expect("Input parameters e.g. -h -f, (Enter when none): ")
    s.type_line("")
    s.expect("Please input your initials: ")
    s.type_line("abc")
    s.expect("Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ")
    s.type_line("TRACKS")
    s.expect("Please input CARS directory (ie. CARS, ZEPHAC etc.): ")
    s.type_line("CARS")
    s.expect("Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ")
    s.type_line("RACE.CFG")
    s.expect("\nOK ! Should I create/save parameters for future use (y/n)")
    s.press("n")
    s.expect("Please input Race number: ")
    s.type_line("7")
    s.expect("Select key (G-Grand National, L-Late Models): ")
    s.press("G")
    s.expect("Gather results for what session ? (q-Qual, r-Race): ")
    s.press("r")
    s.expect("Remember - your result filename MUST be: 'abcr07g5.stn' !!!!\n")
    # The stand-in game, with no run parameters, asks the driver.
    s.expect("Save results as: ")
    s.type_line("abcr07g5.stn")
    s.expect("\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors\n\nSee you !\n")
    s.expect("gridlog ended with exit status 0\n")
    s.expect("Press Enter for the Race Directors' part... ")
    check("See you !" in s.rows(), "the driver's last line is on the screen until the Race Directors' part")
    s.type_line("")
    s.expect("gridlog-rd ended with exit status 0\n")
    # The demo ends with the demo league's season: its grid and its web page.
    s.expect("ini  driver")
    s.expect("abc  Ann Archer")
    s.expect("The season's web page: ")
    check_equal((0, None), s.wait_for_end(), "the demo's exit status and signal")

    check_lines_fit(s.transcript.decode("latin-1"))
    report = s.transcript.decode("latin-1").split("gridlog ended with exit status 0", 1)[1]
    check(re.search(r"abcr07g5\.res: clean\b", report), "the report finds the package clean")
    check(re.search(r"car check +flag 0\b", report), "the report shows the car check's flag 0")
    check(re.search(r"event +as the event sets it", report), "the report finds the event's settings")

    demo_dirs = glob.glob(os.path.join(ctx.directory, "gridlog-demo-*"))
    check_equal(1, len(demo_dirs), "demo game directories made")
    # Every game file of the demo league is back as it came from demo/game.
    game = DemoDir(demo_dirs[0])
    check_tree_back(game, tree_snapshot(DEMO_GAME),
                    ["game.exe", "cfg.dat", "event.json", "ABCR07G5.STN", "abcr07g5.res", "season.html"])
    with open(os.path.join(demo_dirs[0], "event.json"), encoding="utf-8") as shown:
        check('"trackName": "OVAL"' in shown.read(), "the file named on the screen holds the event's description")
    with open(os.path.join(demo_dirs[0], "season.html"), encoding="utf-8") as page:
        check("Eve &lt;Comet&gt; Ellis" in page.read(), "the demo writes the season's web page")


# cmake as a build that fails half way: the configure step passes, the build reports progress
# and one compiler error, then fails.
FAILING_CMAKE = """#!/bin/sh
if [ "$1" = "--preset" ]; then echo "-- Build files have been written to: $PWD/build-release"; exit 0; fi
echo "[ 10%] Building CXX object src/platform/files_posix.cpp.o"
echo "[ 50%] Building CXX object src/driver/main.cpp.o"
echo "src/driver/main.cpp:1:1: error: no compiler today" >&2
exit 2
"""


def demo_build_progress(ctx):
    root = os.path.join(ctx.directory, "root")
    for relative in ("demo/run.sh", "scripts/install-deps.sh"):
        os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
        shutil.copy(os.path.join(SOURCE_ROOT, relative), os.path.join(root, relative))
    tools = os.path.join(ctx.directory, "tools")
    os.makedirs(tools)
    cmake = os.path.join(tools, "cmake")
    with open(cmake, "w") as f:
        f.write(FAILING_CMAKE)
    os.chmod(cmake, stat.S_IRWXU)
    environment = dict(os.environ)
    environment.pop("GRIDLOG_DEMO_NO_BUILD", None)
    environment.pop("GRIDLOG_BUILD_DIR", None)
    environment.update({"PATH": tools + os.pathsep + environment["PATH"], "TMPDIR": ctx.directory})
    s = Session("/bin/bash", [os.path.join(root, "demo", "run.sh")], cwd=ctx.directory, env=environment,
                timeout_s=DEMO_TIMEOUT_S)
    ctx.sessions.append(s)

    s.expect("Building GRIDLOG (about a minute the first time)...\n")
    s.expect("[ 10%] Building CXX object src/platform/files_posix.cpp.o")
    s.expect("[ 50%] Building CXX object src/driver/main.cpp.o")
    log = os.path.join(root, "build-release", "demo-build.log")
    s.expect("The build failed (status 2). The end of its log, %s:\n" % log)
    s.expect("src/driver/main.cpp:1:1: error: no compiler today\n")
    check_equal((1, None), s.wait_for_end(), "the demo's exit status and signal")

    with open(log) as f:
        kept = f.read()
    for line in ("-- Build files have been written to", "[ 50%] Building CXX object src/driver/main.cpp.o",
                 "error: no compiler today"):
        check(line in kept, "the build log keeps %r" % line)
    transcript = s.transcript.decode("latin-1")
    progress = transcript.split("The build failed", 1)[0]
    check("Build files have been written" not in progress, "while it builds, only the progress lines show")
    check("Press Enter" not in transcript, "the demo stops at the failed build")
    check_equal([], glob.glob(os.path.join(ctx.directory, "gridlog-demo-*")), "demo game directories made")


if __name__ == "__main__":
    run_cases({"demo_session": demo_session, "demo_build_progress": demo_build_progress})
