"""The batch beside its floor: `volstamp --batch -a FOLDER` and
bench_batch_floor (for each image: open, read the boot sector, write the
root entry and the boot label, fdatasync, close) over two folders made the
same way (sparse copies of one mkfs.fat image), at each folder size. Both
are spawned the same way behind GNU time, the file system synced (untimed)
before each, their order alternating every round, each round with new
numbers; the batch keeps its record and LASTVOL.NUM as it always does.
The ratio is the batch's median over the floor's."""

import os
import shutil
import subprocess

from batch_scale import IMAGE_KB, fresh_round, make_folder, round_in_turn
from bench_support import label_of, median
from label_durability import fsck_clean, read_back


def run(build, ws, sizes, rounds, report):
    floor = os.path.join(build.dir, "bench", "bench_batch_floor")
    template = ws.path("floor-template.img")
    subprocess.run(["mkfs.fat", "-C", template, str(IMAGE_KB)], check=True, stdout=subprocess.DEVNULL)
    env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "VOLSTAMP_RECORD")}
    report.section(f"The batch beside its floor ({rounds} round{'s' if rounds > 1 else ''} a size, "
                   "the order alternating)")
    report.row("images", "floor s", "batch s", "floor ms an image", "batch ms an image", "batch / floor", "check")
    ratios = {}
    for images in sizes:
        ours, theirs = ws.path(f"floor-batch-{images}"), ws.path(f"floor-floor-{images}")
        for folder in (ours, theirs):
            make_folder(template, folder, images)
        home = ws.directory(f"floor-home-{images}", stored_number=False)
        times = {"batch": [], "floor": []}
        failures = 0
        for r in range(rounds):
            first = 1 + r * images
            fresh_round(home, first)
            lines = {"batch": ([build.volstamp, "--batch", "-a", ours], home),
                     "floor": ([floor, theirs, str(first)], ws.dir)}
            for who, (seconds, status, _) in round_in_turn(lines, r, env, ws.dir).items():
                times[who].append(seconds)
                failures += status != 0
        last = label_of(rounds * images)
        ok = all(read_back(os.path.join(folder, f"disk{images}.img")) == last and
                 fsck_clean(os.path.join(folder, f"disk{images}.img")) for folder in (ours, theirs))
        check = ("ok" if ok else "WRONG") + (f", {failures} runs failed" if failures else "")
        batch, base = median(times["batch"]), median(times["floor"])
        ratios[images] = batch / base
        report.row(str(images), f"{base:.2f}", f"{batch:.2f}", f"{base / images * 1000:.3f}",
                   f"{batch / images * 1000:.3f}", f"{batch / base:.2f}x", check)
        shutil.rmtree(ours, ignore_errors=True)
        shutil.rmtree(theirs, ignore_errors=True)
    report.note("goal: the batch at no more than 2x the floor, with a label durable before its number is saved")
    return ratios
