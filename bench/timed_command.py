"""Runs one command the same way for every contender: no terminal (a new
session, standard streams on /dev/null), timed from spawn to reaped."""

import os
import subprocess
import tempfile
import time

_DEVNULL_ACTIONS = [
    (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
    (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
    (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0),
]


def run_timed(argv, env):
    """Returns (seconds, exit status)."""
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=_DEVNULL_ACTIONS, setsid=True)
    _, status = os.waitpid(pid, 0)
    t1 = time.perf_counter()
    return t1 - t0, os.waitstatus_to_exitcode(status)


def peak_rss_kib(argv, env):
    """Peak resident memory of the command (the images it execs included),
    as GNU time reports it. The spawn above cannot tell it: a process
    spawned from this interpreter carries the interpreter's own peak."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        text = out.read().strip().splitlines()
    return int(text[-1]) if text and text[-1].isdigit() else None


def sh_line(script):
    return ["/bin/sh", "-c", script]
