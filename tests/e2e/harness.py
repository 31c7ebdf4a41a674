"""End-to-end harness: the built gridlog on a pseudo-terminal, in a sample game directory.

A driver runs gridlog in his game's directory on an 80x25 text screen. The harness gives a
test the same setting:

- GameDir lays out a game directory in a fresh scratch directory: the race CFG file, a track
  with its text, a field list and car files, the event config file (built here from the
  league's format, independently of the tool's own code) and the stand-in game as game.exe.
- Session spawns gridlog on an 80x25 pty, feeds keys and typed lines, renders the screen with
  pyte so a test can check rows, and reports the exit status or the terminating signal, and
  `stty -g` of the pty.
- tree_snapshot checksums every file under a directory, so a test can show that the game
  directory is byte for byte as it was.
- run_cases is the command line of a test script: --case NAME runs one case, so that CTest
  runs every case as a test of its own, in parallel. A failed case keeps its directory and
  prints the screen and the end of the transcript.
- --target wine runs the Windows build instead: `wine gridlog.exe`, with gridlog-standin.exe as
  the game, on the same 80x25 pty. Wine draws the console on the pty with VT sequences of its
  own (its console keeps a screen of its own and repaints it), so a Windows session is read off
  the emulated screen, never off the byte stream: Session(screen_only=True).

Every real run waits for real: 5 seconds of briefing and 3 of announcement.
"""

import argparse
import ctypes
import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import traceback

import pexpect
import pyte

SCREEN_ROWS = 25
SCREEN_COLUMNS = 80
DEFAULT_TIMEOUT_S = 30

# The league's scramble offset: an event config file stores plain + 42, a results package
# stores plain - 42 (both modulo 256).
SCRAMBLE_OFFSET = 0x2A

TITLE_LINE = "GRIDLOG results 1.0 (98-09-10)"


# ---------------------------------------------------------------------------------------------
# The league's file formats, as the Race Directors and the game write them.


def scramble_for_event(data):
    return bytes((b + SCRAMBLE_OFFSET) % 256 for b in data)


def scramble_for_package(data):
    return bytes((b - SCRAMBLE_OFFSET) % 256 for b in data)


# RaceSettings, the event config file's 50-byte block: field -> (offset, width).
RACE_SETTINGS_FIELDS = {
    "cfg_value_at_0": (13, 4),
    "cfg_value_at_21": (17, 4),
    "race_percent": (21, 4),
    "cfg_value_at_25": (25, 4),
    "cfg_value_at_33": (29, 4),
    "cfg_value_at_8": (33, 4),
    "cfg_value_at_37": (37, 4),
    "temperature": (41, 4),
    "wind_direction": (45, 1),
    "wind_speed": (46, 4),
}

# Where the event's patch puts each RaceSettings field in the race CFG file, in patch order
# (the wind direction at 53 lands inside the wind speed written at 52).
RACE_CFG_PATCH = [
    ("cfg_value_at_0", 0),
    ("cfg_value_at_21", 21),
    ("race_percent", 4),
    ("cfg_value_at_25", 25),
    ("cfg_value_at_33", 33),
    ("cfg_value_at_8", 8),
    ("cfg_value_at_37", 37),
    ("temperature", 45),
    ("wind_speed", 52),
    ("wind_direction", 53),
]

SAMPLE_SETTINGS = {
    "field_list_name": "GN.LST",
    "cfg_value_at_0": 0x11111111,
    "cfg_value_at_21": 0x22222222,
    "race_percent": 50,
    "cfg_value_at_25": 0x33333333,
    "cfg_value_at_33": 0x44444444,
    "cfg_value_at_8": 0x55555555,
    "cfg_value_at_37": 0x66666666,
    "temperature": 855,
    "wind_direction": 64,
    "wind_speed": 150,
}


def race_settings_block(settings):
    """The 50 plain bytes of RaceSettings."""
    block = bytearray(50)
    name = settings["field_list_name"].encode("ascii")
    block[0:len(name)] = name
    for field, (offset, width) in RACE_SETTINGS_FIELDS.items():
        block[offset:offset + width] = settings[field].to_bytes(width, "little")
    return bytes(block)


def event_config(track_name, track_text, mandated, settings, car_count=None):
    """An event config file: header, scrambled track text, plain mandated sets, scrambled
    race settings (little-endian throughout)."""
    name = track_name.encode("ascii")
    count = len(mandated) if car_count is None else car_count
    out = struct.pack("<IhB", len(track_text), count, len(name)) + name
    out += scramble_for_event(track_text)
    for values in mandated:
        out += struct.pack("<8H", *values)
    out += scramble_for_event(race_settings_block(settings))
    return out


def field_list(names):
    """A field list: per car, the name's length (u32) and the name with its zero."""
    out = b""
    for name in names:
        encoded = name.encode("ascii") + b"\0"
        out += struct.pack("<I", len(encoded)) + encoded
    return out


def car_file(index, first_text=None):
    """A 100-byte car file: byte b = (7b + index) mod 256, a first text at 67 (length at 63)."""
    car = bytearray((7 * b + index) % 256 for b in range(100))
    text = (first_text if first_text is not None else "driver %d" % index).encode("ascii")
    car[63:67] = struct.pack("<I", len(text))
    car[67:67 + len(text)] = text
    return bytes(car)


def race_cfg(length=120):
    return bytes(b % 256 for b in range(length))


def patched_race_cfg(original, settings):
    """The race CFG file as the event's patch leaves it."""
    cfg = bytearray(original)
    base = settings["field_list_name"].lower()
    base = base[:base.find(".lst")].encode("ascii") + b"\0"
    cfg[12:12 + len(base)] = base
    for field, offset in RACE_CFG_PATCH:
        width = RACE_SETTINGS_FIELDS[field][1]
        cfg[offset:offset + width] = settings[field].to_bytes(width, "little")
    return bytes(cfg)


def mandated_values(car_count):
    return [[1000 + 10 * i + k for k in range(8)] for i in range(car_count)]


def package_bytes(race_number, division_key, session_kind, car_count, initials, track_name,
                  results, race_cfg_after, verify_flag, first_text, byte_at_28):
    """A results package as the league's format gives it."""
    name = track_name.encode("ascii")
    head = struct.pack("<BBBh", race_number, ord(division_key), session_kind, car_count)
    head += initials.encode("ascii")[:3].ljust(3, b"\0") + bytes([len(name)]) + name
    trailer = bytes([verify_flag]) + struct.pack("<H", 100) + bytes([len(first_text)])
    trailer += first_text + bytes([byte_at_28])
    return (head + struct.pack("<I", len(results)) + scramble_for_package(results)
            + scramble_for_package(race_cfg_after) + trailer)


# ---------------------------------------------------------------------------------------------
# Game directories.


def tree_snapshot(root):
    """Every file under root: relative path (with "/") -> sha256 of its bytes. Directories
    show through the files in them; an empty directory shows as itself with no checksum."""
    snapshot = {}
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        if not files and not subdirectories and relative != ".":
            snapshot[relative.replace(os.sep, "/") + "/"] = None
        for name in files:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            snapshot[os.path.relpath(path, root).replace(os.sep, "/")] = digest
    return snapshot


def snapshot_difference(before, after):
    """A readable account of what differs between two snapshots ("" when nothing does)."""
    lines = []
    for name in sorted(set(before) | set(after)):
        if name not in after:
            lines.append("gone:    " + name)
        elif name not in before:
            lines.append("new:     " + name)
        elif before[name] != after[name]:
            lines.append("changed: " + name)
    return "\n".join(lines)


class GameDir:
    """A sample game directory, as a driver's looks before a run:

        game.exe                the stand-in game (or an empty file)
        race.cfg                the race CFG file, 120 bytes, byte i = i
        TRACKS/OVAL/OVAL.TXT    the game's own track text
        CARS/GN.LST             the Grand National field list: car0.car, car1.car, car2.car
        CARS/car<i>.car         car files of 100 bytes, first text "driver <i>"
        cfg.dat                 the event for track OVAL, 3 cars, field list GN.LST

    The attributes can be changed before write() lays the directory out."""

    def __init__(self, root, standin=None):
        self.root = root
        self.standin = standin
        self.track_name = "OVAL"
        self.track_text = b"Oval speedway\r\nLAPS 200\r\nLENGTH 1.5\r\n"
        self.game_track_text = b"The game's own oval\r\nLAPS 500\r\n"
        self.car_names = ["car0.car", "car1.car", "car2.car"]
        self.settings = dict(SAMPLE_SETTINGS)
        self.race_cfg = race_cfg()

    def path(self, relative):
        return os.path.join(self.root, *relative.split("/"))

    def write_file(self, relative, data):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode("ascii") if isinstance(data, str) else data)

    def read_file(self, relative):
        with open(self.path(relative), "rb") as f:
            return f.read()

    def exists(self, relative):
        return os.path.exists(self.path(relative))

    def install_game(self):
        """game.exe: a copy of the stand-in, or an empty file when there is none."""
        if self.standin:
            shutil.copy(self.standin, self.path("game.exe"))
            os.chmod(self.path("game.exe"), 0o755)
        else:
            self.write_file("game.exe", b"")

    def car_file(self, index):
        return car_file(index)

    def event_config(self):
        return event_config(self.track_name, self.track_text, mandated_values(len(self.car_names)),
                            self.settings)

    def write(self):
        os.makedirs(self.root, exist_ok=True)
        self.install_game()
        self.write_file("race.cfg", self.race_cfg)
        self.write_file("TRACKS/%s/%s.TXT" % (self.track_name, self.track_name), self.game_track_text)
        self.write_file("CARS/GN.LST", field_list(self.car_names))
        for i, name in enumerate(self.car_names):
            self.write_file("CARS/" + name, self.car_file(i))
        self.write_file("cfg.dat", self.event_config())

    def snapshot(self):
        return tree_snapshot(self.root)


# ---------------------------------------------------------------------------------------------
# The binary on a pseudo-terminal.


def _slave_name(master_fd):
    """The name of a pty's slave side, from its master (the C library's ptsname; the program
    may have ended already, so /proc/<pid>/fd cannot be asked)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptsname.restype = ctypes.c_char_p
    libc.ptsname.argtypes = [ctypes.c_int]
    name = libc.ptsname(master_fd)
    if not name:
        raise OSError(ctypes.get_errno(), "ptsname")
    return name.decode()


class _ScreenFeed:
    """pexpect's logfile_read: everything the child writes goes to the pyte screen and the
    transcript."""

    def __init__(self, session):
        self._session = session

    def write(self, data):
        self._session.transcript += data
        self._session._stream.feed(data)
        self._session._screen_changed()

    def flush(self):
        pass


class Session:
    """One run of a program on an 80x25 pseudo-terminal, in a given directory."""

    def __init__(self, program, arguments=(), cwd=None, env=None, timeout_s=DEFAULT_TIMEOUT_S, screen_only=False,
                 record_mode=False):
        """screen_only: expect() and the input waits go by the emulated screen alone (Wine's
        console). record_mode: the program is started through a shell that first writes `stty -g`
        of the pty to a file of the session's, so that mode_at_start() is the mode the program
        found, however soon it changes it."""
        self.transcript = b""
        self.cwd = cwd
        self.timeout_s = timeout_s
        self.screen_only = screen_only
        self.screen = pyte.Screen(SCREEN_COLUMNS, SCREEN_ROWS)
        self._stream = pyte.ByteStream(self.screen)
        # screen_only: each distinct picture of the screen as the output came, and where the
        # last expect() matched (the picture's index, the offset after the match).
        self._pictures = [self.screen_text()]
        self._matched = (0, 0)
        self._output_at = time.monotonic()
        self._mode_file = None
        environment = dict(os.environ if env is None else env)
        environment.setdefault("TERM", "vt100")
        if record_mode:
            descriptor, self._mode_file = tempfile.mkstemp(prefix="gridlog-e2e-mode-")
            os.close(descriptor)
            arguments = ["-c", 'stty -g >"$0" && exec "$@"', self._mode_file, program] + list(arguments)
            program = "/bin/sh"
        self.child = pexpect.spawn(program, list(arguments), cwd=cwd, env=environment,
                                   dimensions=(SCREEN_ROWS, SCREEN_COLUMNS), timeout=timeout_s)
        self.child.logfile_read = _ScreenFeed(self)
        # The pty's slave side, for `stty -g` (the child's standard input is on it).
        self.slave_path = _slave_name(self.child.child_fd)
        self.exit_status = None
        self.terminating_signal = None

    # --- output ---------------------------------------------------------------------------

    def expect(self, text, timeout_s=None):
        """Waits until the output stream holds text (after what earlier waits consumed). A
        "\\n" in text stands for the line end the pty writes (CR LF).

        screen_only: waits until the screen has shown text, "\\n" being the end of a row and
        blanks at a row's end not counting: in one picture of the screen after the last match,
        or later in the picture of the last match. (A text shown again in its old place is not
        told from the old one: the cases expect no text twice in a run.)"""
        if not self.screen_only:
            data = text.encode("ascii").replace(b"\n", b"\r\n")
            self.child.expect_exact(data, timeout=self.timeout_s if timeout_s is None else timeout_s)
            return
        needle = "\n".join(line.rstrip(" ") for line in text.split("\n"))
        deadline = time.monotonic() + (self.timeout_s if timeout_s is None else timeout_s)
        while not self._find_on_screen(needle):
            if time.monotonic() > deadline:
                raise AssertionError("the screen never showed %r" % text)
            if not self.pump() and not self._find_on_screen(needle):
                raise AssertionError("the output ended before the screen showed %r" % text)

    def _screen_changed(self):
        self._output_at = time.monotonic()
        if self.screen_only:
            picture = self.screen_text()
            if picture != self._pictures[-1]:
                self._pictures.append(picture)

    def _find_on_screen(self, needle):
        first, offset = self._matched
        for index in range(first, len(self._pictures)):
            at = self._pictures[index].find(needle, offset if index == first else 0)
            if at >= 0:
                self._matched = (index, at + len(needle))
                return True
        return False

    def wait_for_quiet(self, quiet_s=0.25, timeout_s=None):
        """Waits until no output has come for quiet_s: Wine's console has drawn what the program
        wrote, and the program waits (for a key or a line, in the cases)."""
        deadline = time.monotonic() + (self.timeout_s if timeout_s is None else timeout_s)
        while time.monotonic() - self._output_at < quiet_s:
            if time.monotonic() > deadline:
                raise AssertionError("the output never paused for %.2f s" % quiet_s)
            if not self.pump(quiet_s / 5):
                raise AssertionError("the output ended while waiting for input")

    def pump(self, timeout_s=0.05):
        """Reads what output there is (up to timeout_s); False at the end of the output."""
        try:
            self.child.read_nonblocking(65536, timeout=timeout_s)
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True

    def wait_for_screen(self, condition, timeout_s=None):
        """Waits until the screen shows text (a str) or condition(session) holds."""
        check = (lambda s: condition in s.screen_text()) if isinstance(condition, str) else condition
        deadline = time.monotonic() + (self.timeout_s if timeout_s is None else timeout_s)
        while not check(self):
            if time.monotonic() > deadline:
                raise AssertionError("the screen never showed %r" % (condition,))
            if not self.pump():
                if not check(self):
                    raise AssertionError("the output ended before the screen showed %r" % (condition,))

    def rows(self):
        """The 25 rows, each without its trailing blanks; rows()[0] is row 1."""
        return [line.rstrip() for line in self.screen.display]

    def row(self, number):
        """Row number (1 to 25) without its trailing blanks."""
        return self.rows()[number - 1]

    def screen_text(self):
        return "\n".join(self.rows())

    def cursor(self):
        """The cursor as (row, column), both counted from 1."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    # --- input ----------------------------------------------------------------------------

    def terminal_mode(self):
        """The pty's termios attributes (read through the master side)."""
        return termios.tcgetattr(self.child.child_fd)

    def is_single_key_mode(self):
        lflag = self.terminal_mode()[3]
        return not (lflag & termios.ICANON) and not (lflag & termios.ECHO)

    def _wait_for_mode(self, single_key, timeout_s):
        # A key sent while the tool still reads lines would be echoed by the terminal, a line
        # sent while it reads keys would not be: wait for the mode the next read uses.
        deadline = time.monotonic() + (self.timeout_s if timeout_s is None else timeout_s)
        while self.is_single_key_mode() != single_key:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never went to %s mode"
                                     % ("single-key" if single_key else "line"))
            if not self.pump(0.01):
                raise AssertionError("the output ended while waiting for input")

    def press(self, keys, timeout_s=None):
        """Sends each key once the terminal is in single-key mode. screen_only: once the output
        has paused (Wine's console keeps the pty in raw mode throughout: the program's console
        mode cannot be seen from here)."""
        for key in keys:
            if self.screen_only:
                self.wait_for_quiet(timeout_s=timeout_s)
            else:
                self._wait_for_mode(True, timeout_s)
            self.child.send(key.encode("latin-1") if isinstance(key, str) else key)
            time.sleep(0.02)

    def type_line(self, text, timeout_s=None):
        """Types text and Enter once the terminal reads lines (canonical mode with echo);
        screen_only: once the output has paused."""
        if self.screen_only:
            self.wait_for_quiet(timeout_s=timeout_s)
        else:
            self._wait_for_mode(False, timeout_s)
        self.child.send(text.encode("latin-1") + b"\r")

    def send_raw(self, data):
        """Sends bytes as they are, whatever the terminal's mode."""
        self.child.send(data)

    def send_signal(self, sig):
        self.child.kill(sig)

    def mode_at_start(self):
        """`stty -g` of the pty as the program found it (a Session made with record_mode)."""
        with open(self._mode_file) as f:
            return f.read().strip()

    def stty(self):
        """`stty -g` of the pty."""
        fd = os.open(self.slave_path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            result = subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True, check=True)
        finally:
            os.close(fd)
        return result.stdout.strip()

    # --- the end --------------------------------------------------------------------------

    def wait_for_end(self, timeout_s=None):
        """Reads the output to its end and waits for the process; returns (exit status,
        terminating signal), one of them None."""
        self.child.expect(pexpect.EOF, timeout=self.timeout_s if timeout_s is None else timeout_s)
        self.child.wait()
        self.exit_status = self.child.exitstatus
        self.terminating_signal = self.child.signalstatus
        return self.exit_status, self.terminating_signal

    def has_shown(self, text):
        """Whether the output has shown text at any time: on the screen (screen_only, "\\n" as
        in expect()), else in the output stream."""
        if not self.screen_only:
            return text.encode("latin-1").replace(b"\n", b"\r\n") in self.transcript
        needle = "\n".join(line.rstrip(" ") for line in text.split("\n"))
        return any(needle in picture for picture in self._pictures)

    def close(self):
        if self.child.isalive():
            self.child.kill(signal.SIGKILL)
        self.child.close(force=True)
        if self._mode_file:
            os.unlink(self._mode_file)
            self._mode_file = None

    def dump(self):
        """The screen and the end of the transcript, for a failure report."""
        lines = ["screen:"]
        lines += ["%2d|%s" % (i + 1, row) for i, row in enumerate(self.rows())]
        lines.append("transcript (last 3000 bytes):")
        lines.append(repr(self.transcript[-3000:]))
        return "\n".join(lines)


# ---------------------------------------------------------------------------------------------
# Test scripts.


def wine_environment():
    """Wine's settings for the Windows build's runs: the prefix CI makes once (WINEPREFIX, by
    default ~/.cache/gridlog-wine), without its debug output, Mono or Gecko."""
    environment = dict(os.environ)
    environment["WINEPREFIX"] = os.environ.get("WINEPREFIX") or os.path.join(
        os.environ.get("HOME") or "/root", ".cache", "gridlog-wine")
    environment["WINEDEBUG"] = "-all"
    environment["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return environment


class Context:
    """What a case gets: the programs under test and a fresh directory of its own. The target
    is "linux" (gridlog run as it is) or "wine" (gridlog.exe run by wine, read off the screen)."""

    def __init__(self, gridlog, game, directory, target="linux"):
        self.gridlog = gridlog
        self.game = game
        self.directory = directory
        self.target = target
        self.sessions = []

    def spawn(self, arguments=(), cwd=None, **options):
        program, arguments = self.gridlog, list(arguments)
        if self.target == "wine":
            program, arguments = "wine", [self.gridlog] + arguments
            options.setdefault("env", wine_environment())
            options.setdefault("screen_only", True)
        session = Session(program, arguments, cwd=cwd or self.directory, **options)
        self.sessions.append(session)
        return session

    def spawn_as_job(self, arguments=(), **options):
        """gridlog as an interactive shell runs it: the terminal's foreground job, in a process
        group of its own, which Ctrl-Z stops (foreground_job.py). The session's process is the
        wrapper; gridlog is its one child."""
        wrapper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreground_job.py")
        session = Session(sys.executable, [wrapper, self.gridlog] + list(arguments), cwd=self.directory,
                          **options)
        self.sessions.append(session)
        return session

    def game_dir(self, with_standin=True):
        return GameDir(self.directory, self.game if with_standin else None)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(expected, actual, what):
    if expected != actual:
        raise AssertionError("%s: expected %r, got %r" % (what, expected, actual))


def check_bytes(expected, actual, what):
    """Byte strings, reported by their lengths and the first offset where they differ."""
    if expected == actual:
        return
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected), len(actual)))
    raise AssertionError("%s: %d bytes expected, %d found; they differ from offset %d: expected %r, found %r"
                         % (what, len(expected), len(actual), at, expected[at:at + 16], actual[at:at + 16]))


def check_tree_back(game_dir, before, left_by_the_run=()):
    """The game directory is byte for byte as before the run, apart from the files named
    (which must be there)."""
    after = game_dir.snapshot()
    for name in left_by_the_run:
        check(name in after, "%s is in the game directory" % name)
        del after[name]
    difference = snapshot_difference(before, after)
    check(difference == "", "the game directory differs from before the run:\n" + difference)


# ---------------------------------------------------------------------------------------------
# The dialogue, as a new driver types it.


def type_new_driver(s, exe_and_parameters=("game.exe", ""), initials="abc", race_number="7",
                    division_and_session="Gr"):
    """From the start of a run in the sample game directory (no lapbook.ini, cfg.dat present)
    to the session key: the manual entry, no save, the race number, division and session.
    exe_and_parameters is None when gridlog got the executable on its command line (then
    neither of their prompts comes), else the two typed lines. Returns once the session key
    is sent: the briefing comes next."""
    if exe_and_parameters is not None:
        s.expect("Please enter your Nascar2 exe filename e.g. nascar2.exe: ")
        s.type_line(exe_and_parameters[0])
        s.expect("Input parameters e.g. -h -f, (Enter when none): ")
        s.type_line(exe_and_parameters[1])
    s.expect("Please input your initials: ")
    check_equal("Please input your initials:", s.row(7), "row 7")
    s.type_line(initials)
    s.expect("Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ")
    s.type_line("TRACKS")
    s.expect("Please input CARS directory (ie. CARS, ZEPHAC etc.): ")
    s.type_line("CARS")
    s.expect("Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ")
    s.type_line("race.cfg")
    s.expect("\nOK ! Should I create/save parameters for future use (y/n)")
    s.press("n")
    s.expect("Please input Race number: ")
    s.type_line(race_number)
    # With cfg.dat in the directory there is no question about the event config file.
    s.expect("Which division you'll race this event ?\n Select key (G-Grand National, L-Late Models): ")
    check_equal("Which division you'll race this event ?", s.row(12), "row 12")
    s.press(division_and_session[0])
    s.expect("Gather results for what session ? (q-Qual, r-Race): ")
    check_equal("Gather results for what session ? (q-Qual, r-Race):", s.row(16), "row 16")
    s.press(division_and_session[1])


# ---------------------------------------------------------------------------------------------
# Test scripts.


# The portable build (GRIDLOG_FORCE_POSIX_FALLBACKS) asks about a process by its id alone and
# cannot tell a zombie from a running game: there the test script stands in for an init that
# reaps orphans, as a desktop's does (this machine's may not). A game whose tool was killed
# becomes the script's child, and reap_orphan() takes it away once it has ended.
INIT_REAPS = os.environ.get("GRIDLOG_E2E_INIT_REAPS") == "1"
PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    if INIT_REAPS:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap_orphan(pid):
    """Reaps pid, an ended process that adopt_orphans() made this script's child."""
    if INIT_REAPS:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def _skip_reason_for_wine(options):
    """Why the Windows build's runs cannot be made here, or None."""
    for what, path in (("gridlog.exe", options.gridlog), ("gridlog-standin.exe", options.game)):
        if not path or not os.path.isfile(path):
            return ("the Windows build has no %s (%s): build the windows preset (cmake --preset windows && "
                    "cmake --build build-windows) to run the session under Wine" % (what, path))
    if shutil.which("wine") is None:
        return "wine is not installed (apt-get install wine wine64)"
    prefix = wine_environment()["WINEPREFIX"]
    if not os.path.isfile(os.path.join(prefix, "system.reg")):
        return "no Wine prefix at %s (scripts/windows-check.sh makes it)" % prefix
    return None


def _run_case(case, name, gridlog, game, scratch, target):
    """Runs one case in a fresh directory; returns the directory (kept) or exits 1."""
    directory = tempfile.mkdtemp(prefix="e2e-%s-%s-" % (name, target), dir=scratch)
    context = Context(gridlog, game, directory, target)
    try:
        case(context)
    except Exception:  # every failure is reported the same way, with the screen
        traceback.print_exc()
        for session in context.sessions:
            print(session.dump())
        print("kept for a look: " + directory)
        sys.exit(1)
    finally:
        for session in context.sessions:
            session.close()
    return directory


def run_cases(cases):
    """The command line of a test script: --case NAME --gridlog PATH [--game PATH]
    [--scratch DIR] [--target wine [--linux-gridlog PATH --linux-game PATH]]. Exit status 0
    when the case passed, 77 when it cannot run here (the Windows build or Wine missing).

    With --target wine and the Linux build's programs named, the case runs under both, each in
    a directory of its own, and the two directories must then hold the same files, byte for
    byte (the game.exe in each aside): the package, the results file and every game file put
    back."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=sorted(cases))
    parser.add_argument("--gridlog", required=True)
    parser.add_argument("--game")
    parser.add_argument("--scratch", help="where the case's directory is made")
    parser.add_argument("--target", choices=["linux", "wine"], default="linux")
    parser.add_argument("--linux-gridlog", help="with --target wine: the Linux build's gridlog, to compare with")
    parser.add_argument("--linux-game", help="with --target wine: the Linux build's gridlog-standin")
    options = parser.parse_args()
    adopt_orphans()
    if options.scratch:
        os.makedirs(options.scratch, exist_ok=True)

    def absolute(path):
        return os.path.abspath(path) if path else None

    if options.target == "wine":
        reason = _skip_reason_for_wine(options)
        if reason:
            print("skipped: " + reason)
            sys.exit(77)
    kept = []
    if options.target == "wine" and options.linux_gridlog:
        kept.append(_run_case(cases[options.case], options.case, absolute(options.linux_gridlog),
                              absolute(options.linux_game), options.scratch, "linux"))
    kept.append(_run_case(cases[options.case], options.case, absolute(options.gridlog), absolute(options.game),
                          options.scratch, options.target))
    if len(kept) == 2:
        linux, wine = (tree_snapshot(directory) for directory in kept)
        for snapshot in (linux, wine):
            snapshot.pop("game.exe", None)
        difference = snapshot_difference(linux, wine)
        if difference:
            print("the Windows build's files differ from the Linux build's (Linux: %s, Windows: %s):\n%s"
                  % (kept[0], kept[1], difference))
            sys.exit(1)
        print("same files, byte for byte, from both builds: " + ", ".join(sorted(wine)))
    for directory in kept:
        shutil.rmtree(directory)
    print("passed: " + options.case)
