"""The durable label write and the plain one, measured in one plain bash
loop (same_loop.sh): every contender's line runs straight from that shell,
the peers' lines as a user would type them, so none pays for a shell that
another does not. Rows: the bundled interpreter running LABEL.COM against
`fatlabel IMG L && sync -f IMG`, and LABEL.COM alone against plain
`fatlabel IMG L` (which does not flush at all), with and without the line
LABEL.COM appends to the record of labels written (VOLSTAMP_RECORD=). Between two lines, untimed,
the file system is synced, so that plain fatlabel's unwritten data and the
file times that fdatasync leaves to the journal land on no other line."""

import os
import shutil
import subprocess
import tempfile

from bench_support import label_of, median, spread
from label_durability import fsck_clean, read_back

HERE = os.path.dirname(os.path.abspath(__file__))

# (row, key, the key of the peer it is compared with)
ROWS = [
    ('COMMAND.COM "/C  LABEL.COM A:L exit"', "interp", "fatsync"),
    ("fatlabel IMG L && sync -f IMG", "fatsync", None),
    ("LABEL.COM A:L exit", "label", "fatlabel"),
    ("LABEL.COM A:L exit, no record line", "norecord", "fatlabel"),
    ("fatlabel IMG L (no flush)", "fatlabel", None),
]
PEER_NAMES = {"fatsync": "fatlabel && sync -f", "fatlabel": "plain fatlabel"}
FIRST_NUMBER = 5000


def run(build, ws, labels, report):
    images = {key: ws.floppy("loop-" + key + ".img") for _, key, _ in ROWS}
    tools = [shutil.which(t) for t in ("fatlabel", "sync")]
    env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "BASH_ENV", "ENV")}
    with tempfile.NamedTemporaryFile("r", dir=ws.dir) as out:
        subprocess.run(["bash", os.path.join(HERE, "same_loop.sh"), out.name, str(labels), str(FIRST_NUMBER),
                        build.command_com, build.label_com] + tools +
                       [images[k] for k in ("interp", "fatsync", "label", "fatlabel", "norecord")],
                       env=env, cwd=ws.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, start_new_session=True, check=True)
        lines = out.read().split()
    times = {key: [] for _, key, _ in ROWS}
    failures = {key: 0 for _, key, _ in ROWS}
    for who, micros, status in zip(lines[0::3], lines[1::3], lines[2::3]):
        times[who].append(int(micros) / 1e6)
        failures[who] += status != "0"

    last = label_of(FIRST_NUMBER + labels)
    report.section(f"Label write in one bash loop, {labels} labels on a 1.44 MB image each "
                   "(ms: median (p25-p75, min, max))")
    report.row("contender", "time ms", "ratio", "loop total ms", "read back / fsck")
    for name, key, peer in ROWS:
        ok = "ok" if read_back(images[key]) == last and fsck_clean(images[key]) else "WRONG"
        if failures[key]:
            ok += f", {failures[key]} runs failed"
        ratio = f"{median(times[key]) / median(times[peer]):.2f}x {PEER_NAMES[peer]}" if peer else ""
        report.row(name, spread(times[key], 1000.0, "{:.2f}"), ratio, f"{sum(times[key]) * 1000:.1f}", ok)
    report.note("one loop, the order rotating every round, a new label every round, one unmeasured warm-up "
                "round; each line timed in the loop by $EPOCHREALTIME")
    report.note("after every line, untimed, sync -f of the images' file system: no line pays for what the one "
                "before it left to be written later")
    return times
