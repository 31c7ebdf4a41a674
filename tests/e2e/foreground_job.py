"""A job-control shell in miniature: runs a program as the terminal's foreground job.

A driver starts gridlog from an interactive shell, which puts it in a process group of its own
and gives it the terminal; Ctrl-Z then stops it and `fg` continues it. A program spawned
straight onto a pseudo-terminal is a session leader whose process group is orphaned, and the
kernel discards Ctrl-Z for such a group. This wrapper gives the program the driver's setting:

    foreground_job.py PROGRAM [ARG...]

It waits while the job is stopped (the test continues it with SIGCONT, as `fg` would) and ends
as the job ended: by its exit status, or by the same signal (without a core file).
"""

import os
import resource
import signal
import sys


def main():
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    child = os.fork()
    if child == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execv(sys.argv[1], sys.argv[1:])
    try:
        os.setpgid(child, child)
        os.tcsetpgrp(0, child)
    except OSError:
        pass  # the child did both already
    while True:
        _, status = os.waitpid(child, 0)
        if os.WIFEXITED(status):
            sys.exit(os.WEXITSTATUS(status))
        if os.WIFSIGNALED(status):
            sig = os.WTERMSIG(status)
            soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
            resource.setrlimit(resource.RLIMIT_CORE, (0, hard))
            signal.signal(sig, signal.SIG_DFL)
            os.kill(os.getpid(), sig)
            sys.exit(128 + sig)


if __name__ == "__main__":
    main()
