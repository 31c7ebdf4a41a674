"""End-to-end: signals that reach gridlog where it waits, on the real binary and terminal.

A driver may press Ctrl-C at a prompt, close his terminal window (SIGHUP) or have the session
killed (SIGTERM). Whenever it comes, the game directory must be as its phase requires (every
game file back, nothing new), the terminal in the mode it was found in (`stty -g` of the pty
before and after), and gridlog ended by that very signal, as a shell would show with 128 + n.

One case per kind of wait, the three signals spread over them: a typed line, a single key, the
briefing's 5-second wait, the announcement's 3-second wait, and the game (the stand-in asking
"Save results as: "). While the game runs, SIGTERM and SIGHUP to gridlog are passed on to the
game; Ctrl-C on the terminal reaches the whole foreground group, so it ends the game but not
gridlog, which goes on as after system() and ends with the missing-results message.

Ctrl-\ (SIGQUIT) and the other signals that would end the tool (a user signal here) end the run
the same way, and no core file lands in the game directory even where the driver's shell allows
one. Ctrl-Z at a key prompt stops gridlog with the terminal in its own mode; `fg` (SIGCONT)
brings the single-key mode back, so the next key still answers at once. A signal ignored when
gridlog starts (SIGHUP under nohup) stays ignored, for the game too.
"""

import os
import resource
import signal
import sys
import time

sys.dont_write_bytecode = True

from harness import check, check_equal, check_tree_back, run_cases, type_new_driver  # noqa: E402

SIGNAL_NAMES = {signal.SIGINT: "SIGINT", signal.SIGTERM: "SIGTERM", signal.SIGHUP: "SIGHUP",
                signal.SIGQUIT: "SIGQUIT", signal.SIGUSR1: "SIGUSR1"}
CTRL_BACKSLASH = b"\x1c"
CTRL_Z = b"\x1a"

WIND_LINE = "and winds from the 'North' at '15' mph\n"
GOOD_RACE = "Have a great race !!!\n\n"
SAVE_PROMPT = "Save results as: "


def interrupted_message(sig):
    return "\nGRIDLOG was interrupted (%s).\n" % SIGNAL_NAMES[sig]


def children_of(pid):
    """The process ids of pid's children (Linux /proc)."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(word) for word in f.read().split()]
    except OSError:
        return []


def process_state(pid):
    """The state letter of /proc/PID/stat (T when stopped), or None when there is no process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def process_is_gone(pid):
    """True once pid is no process or only a zombie waiting for its parent."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Run:
    """One run in the sample game directory, up to the place where the signal is sent. With
    cores allowed, the run may write a core file where the driver's shell would let it (the
    core pattern "core" puts it in the game directory); as_job runs it as a shell's job."""

    def __init__(self, ctx, cores_allowed=False, as_job=False):
        self.game_dir = ctx.game_dir()
        self.game_dir.write()
        self.before = self.game_dir.snapshot()
        core_limit = resource.getrlimit(resource.RLIMIT_CORE)
        if cores_allowed:
            resource.setrlimit(resource.RLIMIT_CORE, (core_limit[1], core_limit[1]))
        try:
            self.session = ctx.spawn_as_job() if as_job else ctx.spawn()
        finally:
            resource.setrlimit(resource.RLIMIT_CORE, core_limit)
        # The terminal as the driver's shell left it, before gridlog changes anything.
        self.mode_at_start = self.session.stty()

    def to_briefing(self):
        type_new_driver(self.session, ("game.exe", ""), division_and_session="Gr")
        self.session.expect(WIND_LINE)

    def to_announcement(self):
        self.to_briefing()
        self.session.expect(GOOD_RACE)

    def to_game(self):
        """Up to the game's question; returns the game's process id."""
        self.to_announcement()
        return self.to_game_after_announcement()

    def to_game_after_announcement(self):
        self.session.expect(SAVE_PROMPT)
        games = children_of(self.session.child.pid)
        check_equal(1, len(games), "the game runs as gridlog's one child")
        return games[0]

    def check_ended_by(self, sig, timeout_s=15):
        status = self.session.wait_for_end(timeout_s)
        check_equal((None, sig), status, "exit status and terminating signal (a shell shows %d)" % (128 + sig))
        check(interrupted_message(sig).replace("\n", "\r\n").encode() in self.session.transcript,
              "the screen says gridlog was interrupted by %s" % SIGNAL_NAMES[sig])
        self.check_left_as_found()

    def check_left_as_found(self, left_by_the_run=()):
        check_equal(self.mode_at_start, self.session.stty(), "the terminal mode after the run")
        check_tree_back(self.game_dir, self.before, left_by_the_run)


def at_line_prompt(ctx):
    """Ctrl-C's SIGINT while gridlog waits for a typed line (the initials): nothing was changed."""
    r = Run(ctx)
    s = r.session
    s.expect("Please enter your Nascar2 exe filename e.g. nascar2.exe: ")
    s.type_line("game.exe")
    s.expect("Input parameters e.g. -h -f, (Enter when none): ")
    s.type_line("")
    s.expect("Please input your initials: ")
    s.send_signal(signal.SIGINT)
    r.check_ended_by(signal.SIGINT)


def at_key_prompt(ctx):
    """SIGHUP while gridlog waits for one unechoed key (the division): the terminal, in
    single-key mode at that moment, is put back in the mode it was found in."""
    r = Run(ctx)
    s = r.session
    type_new_driver_to_division(s)
    check(s.is_single_key_mode(), "the terminal reads single keys at the division prompt")
    s.send_signal(signal.SIGHUP)
    r.check_ended_by(signal.SIGHUP)


def quit_at_key_prompt(ctx):
    """Ctrl-\\ at the division prompt: the run ends as by Ctrl-C, by SIGQUIT, no core file."""
    r = Run(ctx, cores_allowed=True)
    s = r.session
    type_new_driver_to_division(s)
    check(s.is_single_key_mode(), "the terminal reads single keys at the division prompt")
    s.send_raw(CTRL_BACKSLASH)
    r.check_ended_by(signal.SIGQUIT)


def quit_during_announcement(ctx):
    """Ctrl-\\ during the announcement's wait: every game file back, the game never started,
    gridlog ended by SIGQUIT and left no core file."""
    r = Run(ctx, cores_allowed=True)
    r.to_announcement()
    r.session.send_raw(CTRL_BACKSLASH)
    r.check_ended_by(signal.SIGQUIT)
    check(b"NASCAR 2 (GRIDLOG stand-in)" not in r.session.transcript, "the game never started")


def user_signal_during_briefing(ctx):
    """SIGUSR1 during the briefing's wait, which once ended the run with the game files
    changed: now it ends the run like Ctrl-C, everything back."""
    r = Run(ctx)
    r.to_briefing()
    sent_at = time.monotonic()
    r.session.send_signal(signal.SIGUSR1)
    r.check_ended_by(signal.SIGUSR1)
    check(time.monotonic() - sent_at < 4, "the signal cut the 5-second wait short")


def stop_and_continue_at_key_prompt(ctx):
    """Ctrl-Z at the division prompt stops gridlog with the terminal back in the mode it was
    found in; SIGCONT (fg) takes the single-key mode again, and the next key answers without
    an Enter. Then Ctrl-C ends the run as usual."""
    r = Run(ctx, as_job=True)
    s = r.session
    type_new_driver_to_division(s)
    check(s.is_single_key_mode(), "the terminal reads single keys at the division prompt")
    gridlog = children_of(s.child.pid)
    check_equal(1, len(gridlog), "gridlog runs as the job")
    gridlog = gridlog[0]
    s.send_raw(CTRL_Z)
    deadline = time.monotonic() + 10
    while process_state(gridlog) != "T" and time.monotonic() < deadline:
        s.pump(0.01)
    check_equal("T", process_state(gridlog), "gridlog's state after Ctrl-Z")
    check_equal(r.mode_at_start, s.stty(), "the terminal mode while gridlog is stopped")
    os.kill(gridlog, signal.SIGCONT)
    deadline = time.monotonic() + 10
    while not s.is_single_key_mode() and time.monotonic() < deadline:
        s.pump(0.01)
    check(s.is_single_key_mode(), "the single-key mode is back after the continue")
    s.send_raw(b"G")
    s.expect("Gather results for what session ? (q-Qual, r-Race): ")
    check_equal("Gather results for what session ? (q-Qual, r-Race):", s.row(16), "row 16")
    s.press([b"\x03"])
    r.check_ended_by(signal.SIGINT)


def type_new_driver_to_division(s):
    s.expect("Please enter your Nascar2 exe filename e.g. nascar2.exe: ")
    s.type_line("game.exe")
    s.expect("Input parameters e.g. -h -f, (Enter when none): ")
    s.type_line("")
    for prompt, line in (("Please input your initials: ", "abc"),
                         ("Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ", "TRACKS"),
                         ("Please input CARS directory (ie. CARS, ZEPHAC etc.): ", "CARS"),
                         ("Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ", "race.cfg")):
        s.expect(prompt)
        s.type_line(line)
    s.expect("\nOK ! Should I create/save parameters for future use (y/n)")
    s.press("n")
    s.expect("Please input Race number: ")
    s.type_line("7")
    s.expect(" Select key (G-Grand National, L-Late Models): ")
    # Let gridlog reach its read: the terminal goes to single-key mode for it.
    deadline = time.monotonic() + 10
    while not s.is_single_key_mode() and time.monotonic() < deadline:
        s.pump(0.01)


def during_briefing(ctx):
    """SIGTERM during the briefing's wait: the track text, the race CFG file and the car files
    were changed, and are all back; the wait is cut short."""
    r = Run(ctx)
    r.to_briefing()
    sent_at = time.monotonic()
    r.session.send_signal(signal.SIGTERM)
    r.check_ended_by(signal.SIGTERM)
    check(time.monotonic() - sent_at < 4, "the signal cut the 5-second wait short")
    check(b"Now: the Nascar 2" not in r.session.transcript, "no announcement after the signal")


def during_announcement(ctx):
    """SIGINT during the announcement's wait: everything back, the game never started."""
    r = Run(ctx)
    r.to_announcement()
    r.session.send_signal(signal.SIGINT)
    r.check_ended_by(signal.SIGINT)
    check(b"NASCAR 2 (GRIDLOG stand-in)" not in r.session.transcript, "the game never started")


def during_game_sigterm(ctx):
    """SIGTERM to gridlog while the game runs is passed on to the game; gridlog puts everything
    back once the game has ended, then ends by SIGTERM."""
    r = Run(ctx)
    game = r.to_game()
    r.session.send_signal(signal.SIGTERM)
    r.check_ended_by(signal.SIGTERM)
    check(process_is_gone(game), "the game ended")
    check(b"Results saved" not in r.session.transcript, "the game saved nothing")


def during_game_sighup(ctx):
    """SIGHUP to gridlog while the game runs: passed on to the game, the same ending."""
    r = Run(ctx)
    game = r.to_game()
    r.session.send_signal(signal.SIGHUP)
    r.check_ended_by(signal.SIGHUP)
    check(process_is_gone(game), "the game ended")


def ctrl_c_during_game(ctx):
    """Ctrl-C on the terminal while the game runs: the game (in the foreground group) ends,
    gridlog ignores it as system() does and goes on: no results file, so the missing-results
    message, everything put back, exit status 1."""
    r = Run(ctx)
    game = r.to_game()
    r.session.send_raw(b"\x03")
    s = r.session
    s.expect("The correct name should be 'abcr07g5.stn'\n")
    check_equal((1, None), s.wait_for_end(15), "exit status and terminating signal")
    check(process_is_gone(game), "the game ended")
    check(b"GRIDLOG was interrupted" not in s.transcript, "gridlog itself was not interrupted")
    r.check_left_as_found()


def hangup_ignored_as_under_nohup(ctx):
    """gridlog started with SIGHUP ignored, as under nohup: a hang-up in the briefing's wait and
    while the game runs changes nothing, for gridlog nor for the game, which starts with it
    ignored too; the session completes."""
    ignored = signal.signal(signal.SIGHUP, signal.SIG_IGN)
    try:
        r = Run(ctx)
    finally:
        signal.signal(signal.SIGHUP, ignored)
    s = r.session
    r.to_briefing()
    s.send_signal(signal.SIGHUP)
    s.expect(GOOD_RACE)
    game = r.to_game_after_announcement()
    s.send_signal(signal.SIGHUP)
    os.kill(game, signal.SIGHUP)
    s.type_line("abcr07g5.stn")
    s.expect("Results saved as ABCR07G5.STN\n")
    check_equal((0, None), s.wait_for_end(15), "exit status and terminating signal")
    check(b"GRIDLOG was interrupted" not in s.transcript, "gridlog itself was not interrupted")
    r.check_left_as_found(["ABCR07G5.STN", "abcr07g5.res"])


if __name__ == "__main__":
    run_cases({
        "signal_at_line_prompt": at_line_prompt,
        "signal_at_key_prompt": at_key_prompt,
        "signal_during_briefing": during_briefing,
        "signal_during_announcement": during_announcement,
        "sigterm_during_game": during_game_sigterm,
        "sighup_during_game": during_game_sighup,
        "ctrl_c_during_game": ctrl_c_during_game,
        "quit_at_key_prompt": quit_at_key_prompt,
        "quit_during_announcement": quit_during_announcement,
        "user_signal_during_briefing": user_signal_during_briefing,
        "stop_and_continue_at_key_prompt": stop_and_continue_at_key_prompt,
        "hangup_ignored_as_under_nohup": hangup_ignored_as_under_nohup,
    })
