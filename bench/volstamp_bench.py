"""Runs the benchmarks and prints their tables. Figures only: nothing here
passes or fails.

Usage: volstamp_bench.py BUILD_DIR [--soak]
Settings from the environment: IDLE_SECONDS (10), PAUSE_RUNS (5),
LOOP_LABELS (50, labels of the same-loop write), ROUNDS (30, durable
writes each behind its own spawn), CYCLES (30, label apply cycles),
SOAK_LABELS (10000), SOAK_BATCH (10), BATCH_IMAGES (10000, images of the
batch's folder), BATCH_ROUNDS (1), FLOOR_SIZES (1000,10000: folder sizes of
the batch beside its floor), FLOOR_ROUNDS (3), ONLY (floor: only the batch
beside its floor; batch: only the batch over a folder beside the fatlabel
loop, with the start-up figures), KEEP_WORK (set: keep the scratch images)."""

import os
import platform
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import batch_floor  # noqa: E402
import batch_scale  # noqa: E402
import label_durability  # noqa: E402
import program_tour  # noqa: E402
import same_loop  # noqa: E402
import soak  # noqa: E402
from bench_support import Build, Workspace, filesystem_of  # noqa: E402
from program_session import Timeout  # noqa: E402
from report import Report  # noqa: E402


class Settings:
    def __init__(self):
        self.idle_seconds = float(os.environ.get("IDLE_SECONDS", "10"))
        self.pause_runs = max(1, int(os.environ.get("PAUSE_RUNS", "5")))
        self.loop_labels = max(1, int(os.environ.get("LOOP_LABELS", "50")))
        self.rounds = max(1, int(os.environ.get("ROUNDS", "30")))
        self.cycles = max(1, int(os.environ.get("CYCLES", "30")))
        self.soak_labels = int(os.environ.get("SOAK_LABELS", "10000"))
        self.soak_batch = max(1, int(os.environ.get("SOAK_BATCH", "10")))
        self.batch_images = max(10, int(os.environ.get("BATCH_IMAGES", "10000")))
        self.batch_rounds = max(1, int(os.environ.get("BATCH_ROUNDS", "1")))
        self.floor_sizes = [max(1, int(n)) for n in os.environ.get("FLOOR_SIZES", "1000,10000").split(",")]
        self.floor_rounds = max(1, int(os.environ.get("FLOOR_ROUNDS", "3")))
        self.only = os.environ.get("ONLY", "")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = Build(argv[1])
    if build.missing():
        print("not built: " + ", ".join(build.missing()), file=sys.stderr)
        return 1
    settings = Settings()
    ws = Workspace(build, "soak" if "--soak" in argv else "bench")
    report = Report()
    started = time.perf_counter()
    try:
        if "--soak" in argv:
            soak.run(build, ws, settings.soak_labels, settings.soak_batch, report)
        elif settings.only == "floor":
            batch_floor.run(build, ws, settings.floor_sizes, settings.floor_rounds, report)
        elif settings.only == "batch":
            batch_scale.run(build, ws, settings.batch_images, settings.batch_rounds, report)
        else:
            same_loop.run(build, ws, settings.loop_labels, report)
            label_durability.run(build, ws, settings.rounds, report)
            batch_scale.run(build, ws, settings.batch_images, settings.batch_rounds, report)
            batch_floor.run(build, ws, settings.floor_sizes, settings.floor_rounds, report)
            program_tour.run(build, ws, settings, report)
    except Timeout as stopped:
        sys.stdout.write(report.render())
        print(f"\nbench stopped: {stopped}", file=sys.stderr)
        return 1
    finally:
        if not os.environ.get("KEEP_WORK"):
            ws.remove()
    print(f"VOLSTAMP benchmarks, {time.strftime('%Y-%m-%d %H:%M')}, {platform.machine()}, "
          f"{os.cpu_count()} CPUs, images on {filesystem_of(build.dir)}, build {build.dir}")
    sys.stdout.write(report.render())
    print(f"\n(run took {time.perf_counter() - started:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
