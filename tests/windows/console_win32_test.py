#!/usr/bin/env python3
"""The tool's Win32 console on a real console: Wine on a pseudo-terminal, read through the same
80x25 emulator as the end-to-end tests (pexpect and pyte).

    console_win32_test.py BUILD_WINDOWS_DIR

Runs console_probe_win32.exe twice in a fresh folder:
  keys      the VT output lands where it was sent, keys are read one at a time without echo
            (an arrow and Esc are one key each that answers nothing), a typed line is echoed,
            and the console's modes are the ones found again at the end;
  children  Ctrl-C at a key prompt ends that tool as Windows' own handler does, with the modes
            back; gridlog-rd.exe leaves the console's modes and output code page as it found
            them; the stand-in game's -r leaves the console altered, and the tool's launch puts
            the tool's modes back after it;
and once with pipes for its standard input and output (no console):
  stream    one byte is one key, a line ends at LF (a CR before it dropped), the input's end
            ends a line and then reads as the end; the output is the tool's bytes as they are.
Exits 0 when every check passed; each failure is printed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pexpect
import pyte

STATUS_CONTROL_C_EXIT = "c000013a"
LINE_AND_ECHO = 0x2 | 0x4  # ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT
VT_PROCESSING = 0x4  # ENABLE_VIRTUAL_TERMINAL_PROCESSING

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("console_win32_test: FAILED: " + what, file=sys.stderr)


def run(folder, probe, mode, keys):
    """Runs the probe on an 80x25 pseudo-terminal; for each (text, shown) waits until the screen
    shows `shown` (at most 20 s) and sends the text. Returns the screen, console.out's lines
    and the exit status."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    child = pexpect.spawn("wine", [probe, mode], cwd=folder, dimensions=(25, 80), timeout=30)
    for text, shown in keys:
        deadline = time.time() + 20
        while shown not in "\n".join(screen.display) and time.time() < deadline:
            try:
                stream.feed(child.read_nonblocking(4096, timeout=0.05))
            except pexpect.TIMEOUT:
                pass
        child.send(text)
    while True:
        try:
            stream.feed(child.read_nonblocking(4096, timeout=10))
        except (pexpect.EOF, pexpect.TIMEOUT):
            break
    child.close()
    with open(os.path.join(folder, "console.out"), encoding="ascii") as out:
        lines = out.read().splitlines()
    return screen.display, lines, child.exitstatus


def modes_of(lines, label):
    for line in lines:
        if line.startswith(label + " in="):
            words = dict(word.split("=") for word in line[len(label) + 1 :].split())
            return int(words["in"], 16), int(words["out"], 16)
    return None


def main():
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="gridlog-console-")
    probe = os.path.join(build, "gridlog_console_probe_win32.exe")
    shutil.copy(os.path.join(build, "gridlog-standin.exe"), os.path.join(folder, "game.exe"))

    # Each key once the probe waits for it (it writes 0, 1, 2 before each read): Esc alone is
    # told from an arrow's sequence by the time after it.
    display, lines, status = run(
        folder, probe, "keys", [("y", "keys? 0"), ("\x1b[A", "keys? 01"), ("\x1b", "keys? 012"), ("hello\r", "line? ")]
    )
    print("keys: " + " | ".join(lines))
    check(status == 0, "the keys probe ended with status %s" % status)
    check(display[4][9:13] == "here", "ESC[5;10H put 'here' at row 5, column 10: %r" % display[4])
    check(any(line.startswith("keys=121 256 256") for line in lines), "the keys read: y, the arrow and Esc as one key each: %r" % lines)
    check("line=hello" in lines, "the typed line: %r" % lines)
    check(display[6].startswith("keys? 012line? hello"), "no key echoed, the line echoed: %r" % display[6])
    found, tool, end = (modes_of(lines, m) for m in ("found", "tool", "end"))
    check(None not in (found, tool, end), "every mode reported: %r" % lines)
    if None not in (found, tool, end):
        check(tool[1] & VT_PROCESSING, "VT processing on while the tool draws: %x" % tool[1])
        check(end == found, "the modes found at the end: %r, found %r" % (end, found))

    display, lines, status = run(folder, probe, "children", [("\x03", "ready")])
    print("children: " + " | ".join(lines))
    check("interrupted exit=" + STATUS_CONTROL_C_EXIT in lines, "Ctrl-C at a key ends the tool as Windows does: %r" % lines)
    found = modes_of(lines, "found")
    check(found is not None and modes_of(lines, "after interrupted") == found, "the modes back after Ctrl-C: %r" % lines)
    check(found is not None and modes_of(lines, "after rd") == found, "the modes back after gridlog-rd.exe: %r" % lines)
    pages = [line for line in lines if line.startswith("code page found=")]
    words = dict(word.split("=") for word in pages[0].split() if "=" in word) if len(pages) == 1 else {}
    check(words and words["found"] == words["rd"], "the output code page back after gridlog-rd.exe: %r" % lines)
    alone = modes_of(lines, "after game alone")
    check(alone is not None and alone[0] & LINE_AND_ECHO == 0, "the stand-in's -r leaves the console altered: %r" % lines)
    tool = modes_of(lines, "tool")
    check(tool is not None and modes_of(lines, "after game launched") == tool, "the launch puts the tool's modes back: %r" % lines)
    check(found is not None and modes_of(lines, "end") == found, "the modes found at the end: %r" % lines)

    done = subprocess.run(
        ["wine", probe, "stream"], cwd=folder, input=b"yxabc\r\nlast", stdout=subprocess.PIPE, timeout=60, check=False
    )
    with open(os.path.join(folder, "console.out"), encoding="ascii") as out:
        lines = out.read().splitlines()
    print("stream: " + " | ".join(lines))
    check(done.returncode == 0, "the stream probe ended with status %s" % done.returncode)
    check(done.stdout == b"\x1b[5;10Hcaf\x82\n", "the output's bytes as written: %r" % done.stdout)
    check(lines[:4] == ["keys=121 120 ", "line=abc", "line=last", "line=(end)"], "keys and lines from a pipe: %r" % lines)

    if failures:
        print("console_win32_test: kept " + folder, file=sys.stderr)
        return 1
    shutil.rmtree(folder)
    print("console_win32_test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
