"""End-to-end: the DOSBox launcher gridlog-dosbox (GRIDLOG_DOSBOX_LAUNCHER), installed as
dbox.exe in a game directory, against a stand-in for DOSBox named by dosbox= in dbox.cfg.

The stand-in is a shell script that writes down the arguments it was given and the
configuration named by -conf, prints a line on its standard output and one on its standard
error, and ends with status 3; asked to wait, it takes Ctrl-C, SIGTERM and SIGHUP down as
they come and waits for a file to appear. So the cases see what DOSBox would be handed,
without a DOSBox:

- launcher_runs_dosbox: DOSBox's arguments as a list (a game directory whose path holds
  blanks, quotes of the shell and a $), the run parameters handed on, dbox.conf written on the
  first run and kept after the driver's change, a file under the temporary name left alone,
  DOSBox's output in dbox.log and none on the launcher's own, DOSBox's status as the
  launcher's; --help and --version alone answered without DOSBox; dosbox= relative to the
  game directory; without dosbox=, DOSBox found along PATH's absolute folders only; dbox.exe
  a link to the program.
- launcher_refusals: a game directory whose path holds a double quote, no DOSBox anywhere,
  dbox.cfg that cannot be read, dbox.log a link, a dosbox= that cannot be run: each a line on
  standard error, status 1, and DOSBox not started.
- launcher_signals: Ctrl-C on the terminal (SIGINT to the whole group) reaches DOSBox and the
  launcher goes on until DOSBox ends; SIGTERM to the launcher is passed on to DOSBox, and the
  launcher ends after it with its status; a launcher killed with SIGKILL hangs DOSBox up.
"""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from harness import check, check_equal, run_cases  # noqa: E402

LAUNCHER = os.environ.get("GRIDLOG_DOSBOX_LAUNCHER", "")
TIMEOUT_S = 30

STANDIN = r"""#!/bin/sh
record=$STANDIN_RECORD
: > "$record/args"
for a in "$0" "$@"; do printf '%s\n' "$a" >> "$record/args"; done
previous=
for a in "$@"; do
  [ "$previous" = "-conf" ] && cp "$a" "$record/conf"
  previous=$a
done
echo "stand-in DOSBox output"
echo "stand-in DOSBox errors" >&2
if [ "$STANDIN_WAIT" = 1 ]; then
  trap 'echo INT >> "$record/signals"' INT
  trap 'echo TERM >> "$record/signals"; exit 7' TERM
  trap 'echo HUP >> "$record/signals"; exit 8' HUP
  : > "$record/started"
  while [ ! -e "$record/release" ]; do sleep 0.05; done
  exit 5
fi
exit 3
"""


class Setup:
    """A game directory with dbox.exe, and a stand-in DOSBox that records into `record`."""

    def __init__(self, ctx, name, game_lines=b"game=GAME.BAT\r\n", link=False):
        self.root = os.path.join(ctx.directory, name)
        os.makedirs(self.root)
        self.record = os.path.join(ctx.directory, name + "-record")
        os.makedirs(self.record)
        bin_dir = os.path.join(ctx.directory, "bin dir")
        os.makedirs(bin_dir, exist_ok=True)
        self.standin = os.path.join(bin_dir, "stand-in dosbox")
        with open(self.standin, "w") as f:
            f.write(STANDIN)
        os.chmod(self.standin, 0o755)
        self.exe = os.path.join(self.root, "dbox.exe")
        if link:
            os.symlink(LAUNCHER, self.exe)
        else:
            with open(LAUNCHER, "rb") as source, open(self.exe, "wb") as target:
                target.write(source.read())
            os.chmod(self.exe, 0o755)
        if game_lines is not None:
            self.write("dbox.cfg", game_lines + b"dosbox=" + self.standin.encode() + b"\n")

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def recorded(self, name):
        path = os.path.join(self.record, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def environment(self, **extra):
        environment = dict(os.environ)
        environment.pop("DBOX_GAME", None)
        environment["STANDIN_RECORD"] = self.record
        environment.update(extra)
        return environment

    def run(self, arguments, cwd=None, **extra):
        return subprocess.run([self.exe] + arguments, cwd=cwd or os.path.dirname(self.root),
                              env=self.environment(**extra), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT_S)


def expected_arguments(setup, dosbox, command):
    return [dosbox, "-conf", setup.path("dbox.conf"), "-c", 'mount c "%s"' % setup.root, "-c", "c:",
            "-c", command, "-c", "exit"]


def recorded_arguments(setup):
    return setup.recorded("args").decode().split("\n")[:-1]


def launcher_runs_dosbox(ctx):
    s = Setup(ctx, "game $HOME 'dir' \\ x")
    done = s.run(["OVAL", "abcr07g5.stn"])
    check_equal(3, done.returncode, "the launcher's status: the stand-in DOSBox's")
    check_equal(b"", done.stdout + done.stderr, "the launcher's own output")
    check_equal(expected_arguments(s, s.standin, "call GAME.BAT OVAL abcr07g5.stn"), recorded_arguments(s),
                "DOSBox's arguments")
    conf = s.read("dbox.conf")
    check(b"[autoexec]" in conf and b"mpu401=none" in conf, "dbox.conf is DOSBox's configuration: %r" % conf)
    check_equal(conf, s.recorded("conf"), "the configuration DOSBox was handed")
    check_equal(b"stand-in DOSBox output\nstand-in DOSBox errors\n", s.read("dbox.log"), "dbox.log")

    # The driver's change to dbox.conf, and his file under the temporary name, are kept; the
    # log holds the last run's only; no run parameters hand on none.
    tuned = conf.replace(b"cycles=auto", b"cycles=max")
    s.write("dbox.conf", tuned)
    s.write("dbox.conf.new", b"the driver's")
    done = s.run([])
    check_equal(3, done.returncode, "the second run's status")
    check_equal(tuned, s.read("dbox.conf"), "dbox.conf after the second run")
    check_equal(b"the driver's", s.read("dbox.conf.new"), "the driver's dbox.conf.new")
    check_equal("call GAME.BAT", recorded_arguments(s)[8], "the game's command without run parameters")
    check_equal(b"stand-in DOSBox output\nstand-in DOSBox errors\n", s.read("dbox.log"), "dbox.log of the last run")

    # Written afresh beside the driver's dbox.conf.new: under the next free temporary name,
    # which does not stay.
    os.remove(s.path("dbox.conf"))
    s.run(["-h"])
    check_equal(conf, s.read("dbox.conf"), "dbox.conf written again")
    check_equal(["dbox.cfg", "dbox.conf", "dbox.conf.new", "dbox.exe", "dbox.log"], sorted(os.listdir(s.root)),
                "the game directory's files")

    # --help or --version alone is answered, DOSBox not started; among run parameters either
    # is one of them.
    os.remove(os.path.join(s.record, "args"))
    for option, shown in (("--version", b"gridlog-dosbox 1.0\n"), ("--help", b"usage: dbox.exe [RUN PARAMETERS...]")):
        done = s.run([option])
        check_equal((0, b""), (done.returncode, done.stderr), "%s: status and standard error" % option)
        check(done.stdout.startswith(shown), "%s printed %r" % (option, done.stdout))
    check(s.recorded("args") is None, "DOSBox was not started for --help or --version")
    s.run(["OVAL", "--version"])
    check_equal("call GAME.BAT OVAL --version", recorded_arguments(s)[8], "--version as a run parameter")

    # dosbox= relative: from the game directory, never along PATH.
    r = Setup(ctx, "relative", game_lines=None)
    os.makedirs(r.path("DOSBox"))
    os.symlink(r.standin, r.path("DOSBox/dosbox"))
    r.write("dbox.cfg", b"game=NASCAR2.EXE\ndosbox=DOSBox/dosbox\n")
    done = r.run(["-h", "-f"], PATH="/nonexistent")
    check_equal(3, done.returncode, "the status with a relative dosbox= (%r)" % done.stderr)
    check_equal(expected_arguments(r, r.path("DOSBox/dosbox"), "call NASCAR2.EXE -h -f"), recorded_arguments(r),
                "DOSBox's arguments with a relative dosbox=")

    # Without dosbox=: the first absolute folder of PATH that holds dosbox; a relative folder
    # (the game directory itself here) is passed by. DBOX_GAME wins over game=.
    p = Setup(ctx, "on path", game_lines=None)
    p.write("dbox.cfg", b"  game = NASCAR2.EXE  \n")
    planted = p.path("dosbox")
    with open(planted, "w") as f:
        f.write("#!/bin/sh\ntouch planted-ran\n")
    os.chmod(planted, 0o755)
    folder = os.path.join(ctx.directory, "path folder")
    os.makedirs(folder)
    os.symlink(p.standin, os.path.join(folder, "dosbox"))
    done = p.run(["OVAL"], cwd=p.root, PATH=".:" + folder, DBOX_GAME="GAME.BAT")
    check_equal(3, done.returncode, "the status with DOSBox along PATH (%r)" % done.stderr)
    check_equal(expected_arguments(p, os.path.join(folder, "dosbox"), "call GAME.BAT OVAL"), recorded_arguments(p),
                "DOSBox's arguments with DOSBox along PATH")
    check(not os.path.exists(p.path("planted-ran")), "the dosbox in the game directory was never run")

    # dbox.exe a link to the installed program: the game directory is the link's.
    k = Setup(ctx, "linked", link=True)
    done = k.run(["OVAL"])
    check_equal(3, done.returncode, "the status through a link")
    check_equal(expected_arguments(k, k.standin, "call GAME.BAT OVAL"), recorded_arguments(k),
                "DOSBox's arguments through a link")


def launcher_refusals(ctx):
    def refused(setup, done, message, what):
        check_equal(1, done.returncode, "the status: %s" % what)
        check_equal(b"", done.stdout, "the standard output: %s" % what)
        check(message in done.stderr.decode(), "the message (%s): %r" % (what, done.stderr))
        check(setup.recorded("args") is None, "DOSBox was not started: %s" % what)

    q = Setup(ctx, 'a "quoted" dir')
    refused(q, q.run(["OVAL"]), "dbox.exe: DOSBox cannot mount a directory whose path holds a double quote: %s\n"
            % q.root, "a double quote")
    check(not os.path.exists(q.path("dbox.conf")) and not os.path.exists(q.path("dbox.log")),
          "nothing written for a double quote")

    n = Setup(ctx, "no dosbox", game_lines=None)
    n.write("dbox.cfg", b"game=NASCAR2.EXE\n")
    refused(n, n.run([], PATH="/nonexistent"), "dbox.exe: dosbox is not installed (on Debian: apt-get install "
            "dosbox), or not on PATH: name DOSBox's program in %s as a line dosbox=" % n.path("dbox.cfg"),
            "no DOSBox")

    c = Setup(ctx, "cfg folder", game_lines=None)
    os.makedirs(c.path("dbox.cfg"))
    refused(c, c.run([]), "dbox.exe: cannot read %s: " % c.path("dbox.cfg"), "dbox.cfg a folder")

    # A log that is a link (a game folder passed around) is never written through.
    lg = Setup(ctx, "log link")
    outside = os.path.join(ctx.directory, "outside.txt")
    with open(outside, "wb") as f:
        f.write(b"kept")
    os.symlink(outside, lg.path("dbox.log"))
    refused(lg, lg.run([]), "dbox.exe: cannot write DOSBox's log %s: " % lg.path("dbox.log"), "dbox.log a link")
    with open(outside, "rb") as f:
        check_equal(b"kept", f.read(), "the file the link leads to")

    x = Setup(ctx, "not a program", game_lines=None)
    x.write("DOSBox.txt", b"not a program")
    x.write("dbox.cfg", b"game=GAME.BAT\ndosbox=DOSBox.txt\n")
    refused(x, x.run([]), "dbox.exe: DOSBox (%s) could not be started: Permission denied\n" % x.path("DOSBox.txt"),
            "dosbox= not a program")


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT_S
    while not condition():
        check(time.monotonic() < deadline, "waited too long for %s" % what)
        time.sleep(0.02)


def launcher_signals(ctx):
    def start(setup):
        process = subprocess.Popen([setup.exe, "OVAL"], cwd=setup.root,
                                   env=setup.environment(STANDIN_WAIT="1"), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        wait_for(lambda: setup.recorded("started") is not None, "the stand-in DOSBox to start")
        return process

    # Ctrl-C: the whole group gets SIGINT; DOSBox takes it, the launcher goes on until DOSBox
    # has ended, and ends with its status.
    i = Setup(ctx, "interrupt")
    process = start(i)
    os.killpg(process.pid, signal.SIGINT)
    wait_for(lambda: i.recorded("signals") == b"INT\n", "DOSBox to take the Ctrl-C")
    time.sleep(0.2)
    check(process.poll() is None, "the launcher still runs after Ctrl-C")
    open(os.path.join(i.record, "release"), "w").close()
    out, err = process.communicate(timeout=TIMEOUT_S)
    check_equal(5, process.returncode, "the launcher's status after DOSBox ended")
    check_equal(b"", out + err, "the launcher's own output")

    # SIGTERM (GRIDLOG's, passed on to its game) reaches DOSBox; the launcher ends after it.
    t = Setup(ctx, "terminate")
    process = start(t)
    process.send_signal(signal.SIGTERM)
    process.communicate(timeout=TIMEOUT_S)
    check_equal(b"TERM\n", t.recorded("signals"), "what DOSBox was sent")
    check_equal(7, process.returncode, "the launcher's status: DOSBox's after SIGTERM")

    # A launcher that is killed hangs DOSBox up.
    k = Setup(ctx, "killed")
    process = start(k)
    process.send_signal(signal.SIGKILL)
    process.communicate(timeout=TIMEOUT_S)
    wait_for(lambda: k.recorded("signals") == b"HUP\n", "DOSBox to be hung up")


if __name__ == "__main__":
    run_cases({"launcher_runs_dosbox": launcher_runs_dosbox, "launcher_refusals": launcher_refusals,
               "launcher_signals": launcher_signals})
