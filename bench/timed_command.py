"""Runs one command the same way for every contender: no terminal (a new
session, standard streams on /dev/null), timed from spawn to reaped, with
the peak memory of the process (its exec'd images included)."""

import os
import time

_DEVNULL_ACTIONS = [
    (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
    (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
    (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0),
]


def run_timed(argv, env):
    """Returns (seconds, exit status, peak RSS in KiB)."""
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=_DEVNULL_ACTIONS, setsid=True)
    _, status, usage = os.wait4(pid, 0)
    t1 = time.perf_counter()
    return t1 - t0, os.waitstatus_to_exitcode(status), usage.ru_maxrss


def sh_line(script):
    return ["/bin/sh", "-c", script]
