"""What every benchmark needs: the built programs, a scratch directory with
floppy images, the environment the program runs in, and small statistics."""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

LABEL_ROW, LABEL_COLUMN = 13, 20
LABEL_LEAD = "Continuing Label Sequence With "
TITLE = "STEPWISE FLOPPY VOLUME NAME STAMP"
# The stored number file holding 00000000001: length 11, then the digits.
STORED_NUMBER_RECORD = bytes([0x0B, 0x00]) + b"00000000001"


class Build:
    def __init__(self, build_dir):
        self.dir = os.path.abspath(build_dir)
        self.volstamp = os.path.join(self.dir, "volstamp")
        self.mkfloppy = os.path.join(self.dir, "mkfloppy")
        self.libexec = os.path.join(self.dir, "libexec", "volstamp")
        self.command_com = os.path.join(self.libexec, "COMMAND.COM")
        self.label_com = os.path.join(self.libexec, "LABEL.COM")

    def missing(self):
        return [p for p in (self.volstamp, self.mkfloppy, self.command_com, self.label_com)
                if not os.access(p, os.X_OK)]


class Workspace:
    """A scratch directory on the same file system as the build, so that the
    durable writes reach a real disk (not a tmpfs)."""

    def __init__(self, build, name):
        base = os.path.join(build.dir, "bench-work")
        os.makedirs(base, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix=name + ".", dir=base)
        self.build = build

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def floppy(self, name, with_file=False):
        image = self.path(name)
        subprocess.run([self.build.mkfloppy, image, "1440"], check=True, stdout=subprocess.DEVNULL)
        if with_file:
            readme = self.path(name + ".txt")
            with open(readme, "w") as f:
                f.write("a file, so that the disk's listing is not empty\r\n")
            subprocess.run(["mcopy", "-i", image, readme, "::README.TXT"], check=True,
                           env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
            os.remove(readme)
        return image

    def directory(self, name, stored_number=True):
        d = self.path(name)
        os.makedirs(d, exist_ok=True)
        if stored_number:
            with open(os.path.join(d, "LASTVOL.NUM"), "wb") as f:
                f.write(STORED_NUMBER_RECORD)
        return d

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def program_env(drive_a, drive_b=""):
    """The environment the program runs in: a UTF-8 terminal, the drives, and
    no COMSPEC, so that it names its own interpreter."""
    env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "LINES", "COLUMNS")}
    env.update(TERM="xterm", LC_ALL="C.UTF-8", LANG="C.UTF-8",
               VOLSTAMP_DRIVE_A=drive_a, VOLSTAMP_DRIVE_B=drive_b)
    return env


def label_of(n):
    return f"{n:011d}"


def label_shown(n):
    text = LABEL_LEAD + label_of(n)
    return lambda screen: screen.contains(LABEL_ROW, LABEL_COLUMN, text)


def now():
    return time.perf_counter()


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def quartiles(xs):
    if len(xs) < 2:
        return (xs[0], xs[0]) if xs else (float("nan"), float("nan"))
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]


def spread(xs, unit_scale=1.0, fmt="{:.1f}"):
    """"median (p25-p75, min-max)" of a list, scaled."""
    lo, hi = quartiles(xs)
    return (fmt.format(median(xs) * unit_scale) + " (" + fmt.format(lo * unit_scale) + "-" +
            fmt.format(hi * unit_scale) + ", min " + fmt.format(min(xs) * unit_scale) + ", max " +
            fmt.format(max(xs) * unit_scale) + ")")


def filesystem_of(path):
    out = subprocess.run(["df", "-T", path], capture_output=True, text=True).stdout.splitlines()
    return out[-1].split()[1] if len(out) > 1 else "?"
