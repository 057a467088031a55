"""The program under measurement on an 80x25 pseudo-terminal that the
benchmark owns: keys in, every byte out counted and followed on a screen
model, CPU and memory read from /proc."""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

from screen_model import ScreenModel, ROWS, COLUMNS

TICKS = os.sysconf("SC_CLK_TCK")


class Timeout(Exception):
    pass


class ProgramSession:
    def __init__(self, argv, env, cwd):
        self.screen = ScreenModel()
        self.started = time.perf_counter()
        self.first_byte_at = None
        self.status = None
        pid, master = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.master = pid, master

    # --- output -----------------------------------------------------------

    def read_once(self, timeout):
        """One read of the program's output, waiting up to `timeout`;
        returns the number of bytes taken in (0: nothing came)."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return 0
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program ended and its terminal closed
            data = b""
        if not data:
            self._reap()
            return 0
        if self.first_byte_at is None:
            self.first_byte_at = time.perf_counter()
        self.screen.feed(data)
        return len(data)

    def pump(self, seconds):
        """Takes in the program's output for `seconds`; returns the number
        of bytes read."""
        got = 0
        end = time.perf_counter() + seconds
        while self.status is None:
            left = end - time.perf_counter()
            if left <= 0:
                break
            got += self.read_once(left)
        return got

    def wait_for(self, predicate, timeout=20.0, what="screen"):
        """Reads output until predicate(screen) holds; returns the moment it
        first held."""
        end = time.perf_counter() + timeout
        while not predicate(self.screen):
            if self.status is not None:
                raise Timeout(f"program ended (status {self.status}) before {what}\n{self.screen.dump()}")
            left = end - time.perf_counter()
            if left <= 0:
                raise Timeout(f"timed out waiting for {what}\n{self.screen.dump()}")
            self.read_once(min(left, 0.5))
        return time.perf_counter()

    def settle(self, quiet=0.15, limit=10.0):
        """Reads until the program has written nothing for `quiet` seconds."""
        end = time.perf_counter() + limit
        while time.perf_counter() < end and self.status is None:
            if self.read_once(quiet) == 0:
                return

    def send(self, keys: bytes):
        os.write(self.master, keys)

    # --- process figures --------------------------------------------------

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15 of the line.
        return (int(fields[11]) + int(fields[12])) / TICKS

    def cpu_ns(self):
        """On-CPU time in nanoseconds (finer than the clock ticks of stat)."""
        with open(f"/proc/{self.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def memory_kib(self, field):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return None

    def idle_cpu(self, seconds):
        """Sits `seconds` without a key; returns (percent from stat,
        percent from schedstat, bytes written meanwhile)."""
        ticks0, ns0, t0 = self.cpu_seconds(), self.cpu_ns(), time.perf_counter()
        written = self.pump(seconds)
        ticks1, ns1, t1 = self.cpu_seconds(), self.cpu_ns(), time.perf_counter()
        wall = t1 - t0
        return 100.0 * (ticks1 - ticks0) / wall, 100.0 * (ns1 - ns0) / 1e9 / wall, written

    # --- end --------------------------------------------------------------

    def _reap(self):
        if self.status is not None:
            return
        _, status = os.waitpid(self.pid, 0)
        self.status = os.waitstatus_to_exitcode(status)

    def wait_end(self, timeout=10.0):
        end = time.perf_counter() + timeout
        while self.status is None and time.perf_counter() < end:
            self.pump(0.2)
            if self.status is not None:
                break
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(status)
        if self.status is None:
            self.kill()
        return self.status

    def kill(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self._reap()

    def close(self):
        self.kill()
        try:
            os.close(self.master)
        except OSError:
            pass
