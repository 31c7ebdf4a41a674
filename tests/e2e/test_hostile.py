"""End-to-end: what a careless or hostile setting does to the real binary.

- A key typed right after ESC (the driver's ESC, then G, in one burst): the ESC is one key
  that answers nothing, and the G is the next key, not part of an escape sequence.
- gridlog started with its standard input closed (`gridlog <&-`): the end of input, at once,
  instead of waiting for ever on its own signal pipe; with standard output closed too, it still
  ends the same way.
- The tool's last message ends at the start of a line (the shell's prompt stands on its own).
Each run leaves the game directory byte for byte as it was.
"""

import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True

from harness import check, check_equal, check_tree_back, run_cases  # noqa: E402
from test_signals import Run, type_new_driver_to_division  # noqa: E402

INPUT_ENDED = "\nThe input has ended before the session could run.\nGRIDLOG stops here.\n"


def escape_then_key(ctx):
    r = Run(ctx)
    s = r.session
    type_new_driver_to_division(s)
    s.send_raw(b"\x1bG")
    s.expect("Gather results for what session ? (q-Qual, r-Race): ")
    check_equal("Gather results for what session ? (q-Qual, r-Race):", s.row(16), "row 16")
    s.press([b"\x03"])
    r.check_ended_by(signal.SIGINT)


def closed_standard_input(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    for closing, what in (("<&-", "standard input closed"), ("<&- >&- 2>&-", "all three closed")):
        run = subprocess.run(["sh", "-c", 'exec "$0" ' + closing, ctx.gridlog], cwd=ctx.directory,
                             capture_output=True, timeout=20)
        check_equal(1, run.returncode, "exit status with " + what)
        if closing == "<&-":
            out = run.stdout.decode("latin-1")
            check(out.endswith(INPUT_ENDED), "the end of input is the last message: %r" % out[-200:])
    check_tree_back(g, before)


def output_ends_at_line_start(ctx):
    """The missing results message has no line break of its own; the tool adds one."""
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    run = subprocess.run([ctx.gridlog, "game.exe", "-n"], cwd=ctx.directory, capture_output=True, timeout=60,
                         input=b"abc\nTRACKS\nCARS\nrace.cfg\nn7\nGr")
    check_equal(1, run.returncode, "exit status")
    check(run.stdout.endswith(b"run the session again !\n"), "the last line: %r" % run.stdout[-120:])
    check_tree_back(g, before)


if __name__ == "__main__":
    run_cases({
        "escape_then_key": escape_then_key,
        "closed_standard_input": closed_standard_input,
        "output_ends_at_line_start": output_ends_at_line_start,
    })
