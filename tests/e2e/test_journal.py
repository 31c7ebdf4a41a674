"""End-to-end: a run that dies loses nothing, and one run at a time.

kill -9 of gridlog while the stand-in game runs: the game ends with it, and gridlog again in the
same directory undoes at once: the journal's undo puts every game file back, and a whole
session follows. Two runs at once in one directory: the second refuses and changes nothing, the first
completes. And the power-loss check: a trace of the real binary's system calls shows that no
change of a game file begins while the journal holds a record not yet made durable.
"""

import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from harness import (TITLE_LINE, car_file, check, check_bytes, check_equal, check_tree_back,  # noqa: E402
                     package_bytes, patched_race_cfg, reap_orphan, run_cases, type_new_driver)

# The tool under test may be gridlog-shortwaits, whose seconds are shorter (the sanitizer pass).
SECOND_S = int(os.environ.get("GRIDLOG_E2E_SECOND_MS", "1000")) / 1000

EARLIER_RUN = "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n"
ALL_BACK = "Every game file is back as it was.\n"
ANOTHER_RUN = "\nAnother run of GRIDLOG is working in this directory.\nGRIDLOG stops here; nothing was changed.\n"
CLOSING = "\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors\n\nSee you !\n"


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def wait_gone(pid, timeout_s=10):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state == "Z":
                reap_orphan(pid)
                return
        except OSError:
            return
        time.sleep(0.02)
    raise AssertionError("process %d did not end" % pid)


def expected_package(g, results):
    return package_bytes(race_number=7, division_key="G", session_kind=1, car_count=len(g.car_names),
                         initials="abc", track_name="OVAL", results=results,
                         race_cfg_after=patched_race_cfg(g.race_cfg, g.settings), verify_flag=0,
                         first_text=b"driver 0", byte_at_28=car_file(0)[28])


def until_the_game_asks(ctx, s):
    """A new driver's session up to the game's own question, which waits on the terminal."""
    type_new_driver(s, ("game.exe", ""), division_and_session="Gr")
    s.expect("NASCAR 2 (GRIDLOG stand-in)\n", timeout_s=30)
    s.expect("Save results as: ")


def kill9_during_game(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    first = ctx.spawn()
    until_the_game_asks(ctx, first)
    games = children_of(first.child.pid)
    check(len(games) == 1, "gridlog runs one game: %r" % games)
    # kill -9 of the tool alone: the game, hung up by the kernel, ends with it, and does not
    # stay to read the driver's next command line as its save name.
    os.kill(first.child.pid, signal.SIGKILL)
    killed_at = time.monotonic()
    wait_gone(games[0], timeout_s=1)
    check(time.monotonic() - killed_at < 1, "the game ended within a second of the tool")
    first.wait_for_end()
    check(g.exists("gridlog.jnl"), "the dead run left its journal")
    check(g.read_file("CARS/car0.car") != before["CARS/car0.car"], "the dead run left car 0 with the event's values")

    # The next start undoes at once: the dead run's game is not still running.
    second = ctx.spawn(["game.exe", "-s", "abcr07g5.stn"])
    second.expect(EARLIER_RUN + ALL_BACK)
    check("still running" not in second.transcript.decode("latin-1"), "no game of the dead run runs on")
    # The message stands three seconds, then the banner and the first question as ever.
    shown_at = time.monotonic()
    second.expect("Please input your initials: ")
    check(time.monotonic() - shown_at >= 2.5 * SECOND_S, "the message stood its three seconds")
    check_equal(TITLE_LINE, second.row(1), "row 1 after the undo")
    # At the first question every game file is as before the first run, and no journal is left.
    check_tree_back(g, before)
    second.type_line("abc")
    second.expect("Please input TRACKS directory (ie. TRACKS, ZEPHATR etc.): ")
    second.type_line("TRACKS")
    second.expect("Please input CARS directory (ie. CARS, ZEPHAC etc.): ")
    second.type_line("CARS")
    second.expect("Please input CFG file name (ie. race.cfg, ZEPHA.cfg): ")
    second.type_line("race.cfg")
    second.expect("(y/n)")
    second.press("n")
    second.expect("Please input Race number: ")
    second.type_line("7")
    second.expect("Select key (G-Grand National, L-Late Models): ")
    second.press("G")
    second.expect("(q-Qual, r-Race): ")
    second.press("r")
    second.expect("Results saved as ABCR07G5.STN\n", timeout_s=30)
    second.expect(CLOSING)
    check_equal((0, None), second.wait_for_end(), "exit status and signal of the second run")
    check_bytes(expected_package(g, g.read_file("ABCR07G5.STN")), g.read_file("abcr07g5.res"), "the results package")
    check_tree_back(g, before, ["ABCR07G5.STN", "abcr07g5.res"])


def two_runs_at_once(ctx):
    g = ctx.game_dir()
    g.write()
    before = g.snapshot()
    first = ctx.spawn()
    until_the_game_asks(ctx, first)
    during = g.snapshot()
    second = ctx.spawn()
    second.expect(ANOTHER_RUN)
    check_equal((1, None), second.wait_for_end(), "exit status of the second run")
    check_tree_back(g, during)
    first.type_line("abcr07g5.stn")
    first.expect(CLOSING)
    check_equal((0, None), first.wait_for_end(), "exit status of the first run")
    check_tree_back(g, before, ["ABCR07G5.STN", "abcr07g5.res"])


# The system calls of the trace: "PID name(args) = result", with -y naming each descriptor's file.
TRACE_LINE = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)")
FD_PATH = re.compile(r"^(-?\d+)<([^>]*)>")
# A path argument and the directory it is taken in: "AT_FDCWD, \"name\"" or "4</dir>, \"name\"".
AT_PATH = re.compile(r'(AT_FDCWD(?:<[^>]*>)?|-?\d+<[^>]*>),\s*"([^"]*)"')


def whole_calls(lines):
    """The trace's lines with each call whole: strace -f splits a call that another process's
    call interrupts into "... <unfinished ...>" and "<... name resumed> ..."."""
    pending = {}
    for line in lines:
        line = line.rstrip("\n")
        pid, _, rest = line.partition(" ")
        rest = rest.lstrip()
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[:-len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>\s?(.*)$", rest)
        if resumed:
            if pid not in pending:
                continue
            rest = pending.pop(pid) + resumed.group(1)
        yield "%s %s" % (pid, rest)


def paths_of(call, args, cwd):
    """The absolute paths that a call names, each taken in its directory."""
    if call in ("rename", "unlink", "link", "open"):
        return [os.path.normpath(os.path.join(cwd, p)) for p in re.findall(r'"([^"]*)"', args)]
    paths = []
    for base, name in AT_PATH.findall(args):
        directory = cwd if base.startswith("AT_FDCWD") else FD_PATH.match(base).group(2)
        paths.append(os.path.normpath(os.path.join(directory, name)))
    return paths


def power_loss_trace(ctx):
    """The order that survives a power loss, read off the real binary's system calls:
    - each change of a game file begins only after the fsync of the journal record that
      describes it (every byte written to the journal synced, its directory synced with its
      creation), and each backup rename is synced in its directory before the event's copy
      takes the original's name;
    - the car files that received the mandated values are synced before the game starts;
    - the package is synced before it takes its announced name, and that name is synced in its
      directory before the journal calls the package complete;
    - the journal is deleted only when every file the restore wrote is synced and every
      directory in which the run renamed, created or deleted is synced after its last change."""
    try:
        subprocess.run(["strace", "-o", os.devnull, "true"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        print("skipped: strace cannot trace here (missing, or ptrace not permitted)")
        sys.exit(77)
    g = ctx.game_dir()
    g.write()
    root = os.path.realpath(g.root)
    trace = os.path.join(os.path.dirname(root), os.path.basename(root) + ".trace")
    dialogue = b"abc\nTRACKS\nCARS\nrace.cfg\nn7\nGr"
    run = subprocess.run(["strace", "-f", "-qq", "-y", "-s", "0", "-o", trace,
                          "-e", "trace=openat,write,pwrite64,rename,renameat,renameat2,unlink,unlinkat,link,linkat,"
                                "fsync,fdatasync,syncfs,execve",
                          ctx.gridlog, "game.exe", "-s", "abcr07g5.stn"],
                         cwd=g.root, input=dialogue, capture_output=True, timeout=120)
    check_equal(0, run.returncode, "exit status of the traced run (%r)" % run.stdout[-400:])
    journal = os.path.join(root, "gridlog.jnl")
    cars = os.path.join(root, "CARS")
    tool = None
    unsynced = False
    journal_made = False
    directory_synced = False
    backup_pending = False
    package_name_pending = False
    game_started = False
    journal_removed = False
    dirty_files = set()  # game files written and not synced since
    dirty_directories = set()  # directories with a rename, create or delete not synced since
    changes = 0
    with open(trace) as f:
        for line in whole_calls(f):
            m = TRACE_LINE.match(line)
            if not m:
                continue
            pid, call, args, result = int(m.group(1)), m.group(2), m.group(3), int(m.group(4))
            if tool is None:
                tool = pid
            if call == "execve" and pid != tool and result == 0 and "game.exe" in args:
                game_started = True
                left = sorted(p for p in dirty_files if p.startswith(cars + "/"))
                check(not left, "the game started while car files were not synced: %r" % left)
                continue
            if pid != tool or result < 0:
                continue  # the game's own calls, and calls that changed nothing
            fd = FD_PATH.match(args)
            fd_path = fd.group(2) if fd else ""
            paths = paths_of(call, args, root)
            if call in ("write", "pwrite64", "fsync", "fdatasync") and fd_path.startswith(journal):
                if call in ("write", "pwrite64"):
                    unsynced = fd_path == journal
                    if fd_path == journal:
                        check(not package_name_pending,
                              "the journal was written before the package's name was synced in its directory")
                elif fd_path == journal:
                    unsynced = False
                continue
            if call == "openat" and paths and paths[0] == journal and "O_CREAT" in args:
                journal_made = True
                continue
            if call in ("fsync", "fdatasync", "syncfs"):
                if call == "syncfs":
                    dirty_files.clear()
                    dirty_directories.clear()
                dirty_files.discard(fd_path)
                dirty_directories.discard(fd_path)
                if fd_path == root:
                    directory_synced = True
                    package_name_pending = False
                if backup_pending and os.path.isdir(fd_path):
                    backup_pending = False
                continue
            if call.startswith("unlink") and paths and paths[0] == journal:
                journal_removed = True
                check(not dirty_files, "the journal was deleted before these files were synced: %r"
                      % sorted(dirty_files))
                check(not dirty_directories, "the journal was deleted before these directories were synced: %r"
                      % sorted(dirty_directories))
                continue
            # A change: a write into a game file, a file created, renamed or deleted there.
            touches = [fd_path] if call in ("write", "pwrite64") else paths
            if call == "openat":
                if not ("O_CREAT" in args or "O_TRUNC" in args):
                    continue
            if call in ("write", "pwrite64") and not fd_path.startswith(root + "/"):
                continue  # the screen
            if any(p.startswith(journal) for p in touches):
                continue
            if not journal_made:
                continue  # nothing of the game's: only the run's own files can come before
            changes += 1
            where = "%s(%s)" % (call, ", ".join(touches))
            check(not unsynced, "%s began while the journal held a record not yet synced" % where)
            check(directory_synced, "%s began before the journal's directory was synced" % where)
            if call in ("write", "pwrite64"):
                dirty_files.add(fd_path)
            else:
                dirty_directories.update(os.path.dirname(p) for p in touches)
            # A link and the unlink of its old name are the rename that never replaces where the
            # host lacks one of its own (the portable build).
            renames = call.startswith("rename") or call.startswith("link")
            if renames and len(paths) == 2 and paths[0].endswith(".new"):
                check(not backup_pending, "%s took the original's name before its backup rename was synced" % where)
                if paths[1].endswith(".res"):
                    check(paths[0] not in dirty_files, "%s named the package before it was synced" % where)
                    package_name_pending = True
            if renames and len(paths) == 2:
                dirty_files.discard(paths[0])
                if paths[1].endswith(".bak"):
                    backup_pending = True
    check(journal_made, "the run created its journal")
    check(game_started, "the trace shows the game's start")
    check(journal_removed, "the run deleted its journal")
    check(changes >= 10, "the trace holds the run's changes (%d found)" % changes)
    check(not os.path.exists(journal), "no journal is left after the run")
    os.unlink(trace)


if __name__ == "__main__":
    run_cases({
        "kill9_during_game": kill9_during_game,
        "two_runs_at_once": two_runs_at_once,
        "power_loss_trace": power_loss_trace,
    })
