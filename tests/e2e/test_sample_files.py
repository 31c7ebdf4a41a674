"""End-to-end: demo/make_sample_files.py, the sample league event a Race Director tries.

- demo_files_made_again: with no option but --out, the script writes exactly the demo
  league's committed files (demo/game, demo/event.json, demo/oval-league.txt), so the demo and
  the script never drift apart.
- trial_event_session: an event of 10 cars on a track of its own (--cars 10 --track MONZA
  --laps 80) makes an event config file with gridlog-rd, and a whole session of gridlog runs in
  its game directory against the stand-in game, answered through a pipe: the run completes,
  the stand-in saw the event's track text and its 10-car field, and the Race Directors' report
  finds the package clean and as the event sets it.

Run with GRIDLOG_BUILD_DIR naming the build that holds gridlog-rd.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True

from harness import check, check_bytes, check_equal, run_cases, tree_snapshot  # noqa: E402

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE_ROOT, "demo", "make_sample_files.py")
DEMO = os.path.join(SOURCE_ROOT, "demo")
# The session's real waits (8 seconds) and the reports.
SESSION_TIMEOUT_S = 60


def make_sample_files(*options):
    return subprocess.run([sys.executable, SCRIPT] + list(options), capture_output=True, text=True,
                          timeout=SESSION_TIMEOUT_S, check=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def demo_files_made_again(ctx):
    out = os.path.join(ctx.directory, "out")
    make_sample_files("--out", out)
    check_equal(tree_snapshot(os.path.join(DEMO, "game")), tree_snapshot(os.path.join(out, "game")),
                "the game directory against demo/game")
    for name in ("event.json", "oval-league.txt"):
        check_bytes(read(os.path.join(DEMO, name)), read(os.path.join(out, name)), name)


def trial_event_session(ctx):
    build_dir = os.environ.get("GRIDLOG_BUILD_DIR")
    check(build_dir is not None, "GRIDLOG_BUILD_DIR names the build directory")
    rd = os.path.join(build_dir, "gridlog-rd")
    out = os.path.join(ctx.directory, "trial")
    make_sample_files("--out", out, "--cars", "10", "--track", "monza", "--laps", "80")
    game = os.path.join(out, "game")
    subprocess.run([rd, "event", "make", os.path.join(out, "event.json"), "-o", os.path.join(game, "cfg.dat")],
                   capture_output=True, check=True, timeout=SESSION_TIMEOUT_S)
    with open(ctx.game, "rb") as source, open(os.path.join(game, "game.exe"), "wb") as target:
        target.write(source.read())
    os.chmod(os.path.join(game, "game.exe"), 0o755)

    answers = b"abc\nTRACKS\nCARS\nRACE.CFG\nn7\nGr"
    run = subprocess.run([ctx.gridlog, "game.exe", "-s", "abcr07g5.stn"], cwd=game, input=answers,
                         capture_output=True, timeout=SESSION_TIMEOUT_S)
    screen = run.stdout.decode("latin-1")
    check_equal(0, run.returncode, "gridlog's exit status (screen: %r)" % screen[-600:])
    check("Welcome to 'MONZA' track" in screen, "the briefing names the event's track")
    check("Track MONZA: LAPS 80" in screen, "the stand-in read the event's track text")
    field = " ".join("GN%02d.CAR" % n for n in range(1, 11))
    check("Field gn.lst: %s\n" % field in screen, "the stand-in read the 10-car field")

    report = subprocess.run([rd, "package", "show", "abcr07g5.res", "--cfg-length", "256", "--event", "cfg.dat"],
                            cwd=game, capture_output=True, text=True, timeout=SESSION_TIMEOUT_S)
    check_equal(0, report.returncode, "gridlog-rd's exit status (report: %r)" % report.stdout)
    for line in ("abcr07g5.res: clean", "car count       10", "track           MONZA", "event           as the event sets it"):
        check(line in report.stdout, "the report shows %r: %r" % (line, report.stdout))


if __name__ == "__main__":
    run_cases({"demo_files_made_again": demo_files_made_again, "trial_event_session": trial_event_session})
