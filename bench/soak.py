"""Many labels in a row on one image through the program: keys "C" typed
ahead in batches, each batch waited for on the screen; then the disk and
the program's memory are checked."""

import subprocess

import screens
from bench_support import label_of, label_shown, now, program_env
from label_durability import fsck_clean, read_back
from program_session import ProgramSession, Timeout
from report import progress

# Past 32767 the counter wraps and the labels take another form.
MOST_LABELS = 32766


def run(build, ws, labels, batch, report):
    labels = max(1, min(labels, MOST_LABELS))
    image = ws.floppy("soak.img")
    env = program_env(image)
    s = ProgramSession([build.volstamp], env, ws.directory("soak"))
    report.section(f"Soak: {labels} labels in a row on one 1.44 MB image (C typed ahead {batch} at a time)")
    report.row("figure", "value")
    try:
        s.wait_for(screens.main_menu, timeout=70, what="the main menu")
        s.send(b"DA")
        s.wait_for(screens.main_menu, what="the main menu after choosing drive A")
        s.send(b"S")
        s.wait_for(label_shown(1), what="the first label")
        s.settle(0.2)
        rss_start, hwm_start = s.memory_kib("VmRSS"), s.memory_kib("VmHWM")
        rss_after_100 = None
        written = 0
        t0 = now()
        while written < labels:
            n = min(batch, labels - written)
            s.send(b"C" * n)
            s.wait_for(label_shown(written + n + 1), timeout=120, what=f"label {label_of(written + n + 1)}")
            written += n
            if rss_after_100 is None and written >= 100:
                rss_after_100 = s.memory_kib("VmRSS")
            if written % 1000 < batch:
                progress(f"   soak: {written} labels, {written / (now() - t0):.1f} per second")
        elapsed = now() - t0
        s.settle(0.2)
        rss_end, hwm_end = s.memory_kib("VmRSS"), s.memory_kib("VmHWM")
        s.send(b"Q")
        s.wait_for(screens.terminate, what="the terminate screen")
        s.send(b"Q")
        status = s.wait_end()
    except Timeout as stalled:
        report.row("STALLED", str(stalled).splitlines()[0])
        report.note(s.screen.dump())
        s.close()
        return
    s.close()

    last = label_of(labels)
    on_disk = read_back(image)
    fsck = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True)
    report.row("labels written", labels)
    report.row("time, s", f"{elapsed:.1f}")
    report.row("labels per second", f"{labels / elapsed:.1f}")
    report.row("ms per label", f"{1000 * elapsed / labels:.2f}")
    report.row("last label expected / read back by mlabel -s", f"{last} / {on_disk}"
               + ("" if on_disk == last else "  MISMATCH"))
    report.row("fsck.fat -n", "clean" if fsck_clean(image) else "NOT CLEAN: " + fsck.stdout.strip()[-200:])
    report.row("program VmRSS at the first label, KiB", rss_start)
    report.row("program VmRSS after 100 labels, KiB", rss_after_100 if rss_after_100 is not None else "-")
    report.row("program VmRSS at the end, KiB", rss_end)
    report.row("program VmHWM at the first label / at the end, KiB", f"{hwm_start} / {hwm_end}")
    report.row("exit status", status)
