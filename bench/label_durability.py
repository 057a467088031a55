"""The durable label write, side by side, each run spawned on its own from
this process and timed from spawn to reaped: the bundled interpreter running
LABEL.COM exactly as the program runs it and LABEL.COM alone, each spawned
directly, and the peers' tools followed by a sync of the image's file
system, each line behind a `sh -c` of its own (which the peers pay for and
ours do not; same_loop.py gives the fair comparison). Each contender has
its own 1.44 MB image; the order rotates every round, and every round writes
a new label so that no tool can skip an unchanged one."""

import os
import shlex
import subprocess

from bench_support import label_of, spread, median
from timed_command import peak_rss_kib, run_timed, sh_line

MTOOLS_ENV = {"MTOOLS_SKIP_CHECK": "1"}


def contenders(build, ws, env):
    images = {name: ws.floppy(name + ".img") for name in ("interp", "label", "fatlabel", "mlabel")}

    def interp(label):
        e = dict(env, VOLSTAMP_DRIVE_A=images["interp"])
        return [build.command_com, f"/C  LABEL.COM A:{label} exit"], e

    def label_alone(label):
        e = dict(env, VOLSTAMP_DRIVE_A=images["label"])
        return [build.label_com, f"A:{label}", "exit"], e

    def fatlabel(label):
        img = shlex.quote(images["fatlabel"])
        return sh_line(f"fatlabel {img} {label} && sync -f {img}"), env

    def mlabel(label):
        img = shlex.quote(images["mlabel"])
        return sh_line(f"mlabel -i {img} ::{label} && sync -f {img}"), dict(env, **MTOOLS_ENV)

    return images, [
        ("interpreter: COMMAND.COM /C LABEL.COM, spawned", "interp", interp),
        ("LABEL.COM alone, spawned", "label", label_alone),
        ("sh -c 'fatlabel IMAGE LABEL && sync -f'", "fatlabel", fatlabel),
        ("sh -c 'mlabel -i IMAGE ::LABEL && sync -f'", "mlabel", mlabel),
    ]


def read_back(image):
    out = subprocess.run(["mlabel", "-s", "-i", image, "::"], capture_output=True, text=True,
                         env=dict(os.environ, **MTOOLS_ENV)).stdout
    return out.strip().rsplit(" ", 1)[-1]


def fsck_clean(image):
    return subprocess.run(["fsck.fat", "-n", image], capture_output=True).returncode == 0


def run(build, ws, rounds, report):
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    # LABEL.COM's record of labels written goes with the scratch images.
    env["VOLSTAMP_RECORD"] = ws.path("VOLSTAMP.CSV")
    images, lines = contenders(build, ws, env)
    times = {key: [] for _, key, _ in lines}
    failures = {key: 0 for _, key, _ in lines}
    # One unmeasured round first: the images' blocks into the page cache.
    for r in range(rounds + 1):
        label = label_of(1000 + r)
        order = lines[r % len(lines):] + lines[:r % len(lines)]
        for _, key, make in order:
            argv, e = make(label)
            seconds, status = run_timed(argv, e)
            if r == 0:
                continue
            times[key].append(seconds)
            failures[key] += status != 0
    last = label_of(1000 + rounds)
    # Memory apart from the timed runs, rewriting the last label.
    peaks = {key: max(peak_rss_kib(*make(last)) or 0 for _ in range(3)) for _, key, make in lines}
    interpreter_alone = peak_rss_kib([build.command_com, "/C EXIT"], env)

    base = median(times["fatlabel"])
    report.section(f"Durable label write on a 1.44 MB image, each run spawned alone, the peers behind sh -c "
                   f"({rounds} rounds each; ms: median (p25-p75, min, max))")
    report.row("contender", "time ms", "x fatlabel", "peak KiB", "read back / fsck")
    for name, key, _ in lines:
        ok = "ok" if read_back(images[key]) == last and fsck_clean(images[key]) else "WRONG"
        if failures[key]:
            ok += f", {failures[key]} runs failed"
        report.row(name, spread(times[key], 1000.0, "{:.2f}"), f"{median(times[key]) / base:.2f}",
                   str(peaks[key]), ok)
    report.note(f"peak KiB: GNU time's maximum resident set; the interpreter alone (/C EXIT): {interpreter_alone} KiB")
    return {"times": times, "peaks": peaks}
