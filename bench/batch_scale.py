"""A batch over a folder of many images, side by side with a plain bash
loop of `fatlabel IMG L && sync -f IMG` over a copy of the same folder: each
line spawned once behind GNU time (its elapsed time and peak memory), in an
order that alternates every round, each round with new labels. Besides:
the stack read of a folder of that size (bench_stack_read), what a start
costs that reads every image against the record (bench_stack_marks), and the peak
memory of a batch over a tenth of the images, to show that it stays flat.

The images are 160 KB FAT12 floppies made by mkfs.fat, copied sparse (only
the blocks that hold anything are written), so 10,000 of them take about
40 MB on disk."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from bench_support import label_of, median
from label_durability import fsck_clean, read_back

IMAGE_KB = 160
BLOCK = 4096
# The peer's loop: the images in the folder's order, a new label each.
PEER_LOOP = r'''
n=$2
for img in "$1"/*.img; do
  printf -v label '%011d' "$n"
  fatlabel "$img" "$label" && sync -f "$img" || exit 1
  n=$((n + 1))
done
'''


def make_folder(template, folder, count):
    """COUNT sparse copies of the template image, disk1.img .. diskCOUNT.img."""
    with open(template, "rb") as f:
        data = f.read()
    blocks = [(off, data[off:off + BLOCK]) for off in range(0, len(data), BLOCK) if data[off:off + BLOCK].strip(b"\0")]
    os.makedirs(folder)
    for i in range(1, count + 1):
        fd = os.open(os.path.join(folder, f"disk{i}.img"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        for off, chunk in blocks:
            os.pwrite(fd, chunk, off)
        os.ftruncate(fd, len(data))
        os.close(fd)


def timed(argv, env, cwd):
    """(seconds, exit status, peak KiB) of the command behind GNU time."""
    with tempfile.NamedTemporaryFile("r") as out:
        t0 = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv, env=env, cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True).returncode
        seconds = time.perf_counter() - t0
        lines = out.read().strip().splitlines()
    return seconds, status, int(lines[-1]) if lines and lines[-1].isdigit() else None


def stored_number(directory, number):
    with open(os.path.join(directory, "LASTVOL.NUM"), "wb") as f:
        f.write(bytes([11, 0]) + label_of(number).encode())


def fresh_round(home, first):
    """A round from the first image, with new numbers: without the record
    no image is known to be labeled."""
    record = os.path.join(home, "VOLSTAMP.CSV")
    if os.path.exists(record):
        os.remove(record)
    stored_number(home, first)


def round_in_turn(lines, r, env, sync_dir):
    """Each line of LINES ({who: (argv, cwd)}) behind GNU time, the order
    turned round every other round, the file system synced (untimed) before
    each: {who: (seconds, status, peak KiB)}."""
    order = sorted(lines) if r % 2 == 0 else sorted(lines, reverse=True)
    out = {}
    for who in order:
        subprocess.run(["sync", "-f", sync_dir])  # untimed: nothing left over from the line before
        out[who] = timed(lines[who][0], env, lines[who][1])
    return out


def stack_read(build, ws, images):
    out = subprocess.run([os.path.join(build.dir, "bench", "bench_stack_read"), ws.dir, str(images), "30"],
                         capture_output=True, text=True).stdout
    found = re.search(r"readFolderStack\s+median\s+([\d.]+) ms\s+max\s+([\d.]+) ms", out)
    return (float(found.group(1)), float(found.group(2))) if found else (None, None)


def stack_marks(build, folder, record):
    """(median, max) ms of a start's reading of every image against the record, warm cache."""
    out = subprocess.run([os.path.join(build.dir, "bench", "bench_stack_marks"), folder, record, "10"],
                         capture_output=True, text=True).stdout
    found = re.search(r"start-up in all\s+median\s+([\d.]+) ms\s+max\s+([\d.]+) ms", out)
    return (float(found.group(1)), float(found.group(2))) if found else None


def run(build, ws, images, rounds, report):
    template = ws.path("template.img")
    subprocess.run(["mkfs.fat", "-C", template, str(IMAGE_KB)], check=True, stdout=subprocess.DEVNULL)
    ours, peers, small = ws.path("batch-images"), ws.path("loop-images"), ws.path("batch-small")
    for folder, count in ((ours, images), (peers, images), (small, max(1, images // 10))):
        make_folder(template, folder, count)
    env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "VOLSTAMP_RECORD")}
    env.update(MTOOLS_SKIP_CHECK="1")
    home = ws.directory("batch-home", stored_number=False)
    loop = ws.path("peer_loop.sh")
    with open(loop, "w") as f:
        f.write(PEER_LOOP)

    times = {"batch": [], "loop": []}
    peaks, failures = {}, {"batch": 0, "loop": 0}
    for r in range(rounds):
        first = 1 + r * images
        fresh_round(home, first)
        lines = {"batch": ([build.volstamp, "--batch", "-a", ours], home),
                 "loop": (["bash", loop, peers, str(first)], ws.dir)}
        for who, (seconds, status, peak) in round_in_turn(lines, r, env, ws.dir).items():
            times[who].append(seconds)
            failures[who] += status != 0
            peaks[who] = max(peaks.get(who) or 0, peak or 0)
    last = label_of(rounds * images)
    checks = {"batch": read_back(os.path.join(ours, f"disk{images}.img")) == last and
              fsck_clean(os.path.join(ours, f"disk{images}.img")),
              "loop": fsck_clean(os.path.join(peers, f"disk{images}.img"))}
    with open(os.path.join(home, "VOLSTAMP.CSV")) as f:
        record_lines = sum(1 for _ in f) - 1
    # A rerun that finds every image labeled: the start, the folder's
    # stack read, every image's serial and label held against the record,
    # the lock and LASTVOL.NUM, nothing written.
    reruns = [timed([build.volstamp, "--batch", "-a", ours], env, home) for _ in range(5)]
    rerun_ms = median([seconds for seconds, _, _ in reruns]) * 1000
    rerun_ok = all(status == 0 for _, status, _ in reruns)
    rerun_peak = max((peak or 0) for _, _, peak in reruns)
    marks = stack_marks(build, ours, os.path.join(home, "VOLSTAMP.CSV"))
    # Memory over a tenth of the images, for the same batch, as the big one
    # ran: without a record to hold the images against.
    stored_number(home, 1)
    os.remove(os.path.join(home, "VOLSTAMP.CSV"))
    _, small_status, small_peak = timed([build.volstamp, "--batch", "-a", small], env, home)
    read_median, read_max = stack_read(build, ws, images)

    per = {who: median(times[who]) / images * 1000 for who in times}
    report.section(f"Batch over a folder of {images} images of {IMAGE_KB} KB (sparse copies of one mkfs.fat image), "
                   f"{rounds} round{'s' if rounds > 1 else ''}" + (", the order alternating" if rounds > 1 else ""))
    report.row("line", "total s (median)", "ms an image", "ratio", "peak KiB", "check")
    for who, name in (("batch", "volstamp --batch -a FOLDER"), ("loop", "bash loop: fatlabel IMG L && sync -f IMG")):
        ok = "ok" if checks[who] else "WRONG"
        if failures[who]:
            ok += f", {failures[who]} runs failed"
        if who == "batch":
            ok += f", {record_lines} record lines"
        ratio = f"{median(times['batch']) / median(times['loop']):.2f}x the loop" if who == "batch" else ""
        report.row(name, f"{median(times[who]):.2f}", f"{per[who]:.2f}", ratio, str(peaks.get(who)), ok)
    report.row(f"volstamp --batch over {max(1, images // 10)} images", "", "", "", str(small_peak),
               "ok" if small_status == 0 else "WRONG")
    report.row(f"volstamp --batch -a FOLDER, nothing left (start, stack read, every image against the record)",
               f"{rerun_ms:.1f} ms", "", "", str(rerun_peak), "ok" if rerun_ok else "WRONG")
    if read_median is not None:
        report.row(f"stack read of {images} images (bench_stack_read)", f"{read_median:.2f} ms (max {read_max:.2f})",
                   "", "", "", "goal < 50 ms")
    if marks is not None:
        report.row(f"start-up: {images} images' serials and labels held against the record (bench_stack_marks)",
                   f"{marks[0]:.1f} ms (max {marks[1]:.1f})", "", "", "", "goal < 1000 ms")
    report.note("each line spawned once a round behind GNU time, the file system synced (untimed) before each; "
                "each label is flushed onto its image, and the batch appends its record lines and saves LASTVOL.NUM, each made durable, once for every group of up to 64 images")
    shutil.rmtree(ours, ignore_errors=True)
    shutil.rmtree(peers, ignore_errors=True)
    shutil.rmtree(small, ignore_errors=True)
    return times
