"""The program itself on its terminal: start-up, the three-second pause, the
first-run waits, every key loop left idle, the bytes each screen costs, and
the label apply cycle beside the peers' durable write."""

import shlex

import screens
from bench_support import label_of, label_shown, median, now, program_env, spread, LABEL_ROW
from program_session import ProgramSession
from timed_command import run_timed, sh_line


class Figures:
    def __init__(self):
        self.idle = []         # (where, % stat, % schedstat, bytes written)
        self.screen_bytes = {}  # transition -> [bytes]
        self.startup_first_byte = []
        self.startup_title = []
        self.peaks = []        # (which run, VmHWM KiB, VmRSS KiB)
        self.statuses = []
        self.cycle = []        # seconds from "C" to the next label
        self.cycle_peer = []   # fatlabel && sync beside it
        self.step_bytes = []
        self.step_child_bytes = []

    def add_bytes(self, what, n):
        self.screen_bytes.setdefault(what, []).append(n)


def start(build, cwd, env, figures):
    s = ProgramSession([build.volstamp], env, cwd)
    s.wait_for(screens.intro, what="the introduction screen")
    title_at = now()
    figures.startup_title.append(title_at - s.started)
    figures.startup_first_byte.append(s.first_byte_at - s.started)
    return s, title_at


def transition(s, keys, predicate, figures, what, quiet=0.2):
    """Sends keys, waits for the screen, and counts all it took to draw."""
    before = s.screen.bytes_seen
    s.send(keys)
    s.wait_for(predicate, what=what)
    s.settle(quiet)
    figures.add_bytes(what, s.screen.bytes_seen - before)


def idle(s, where, seconds, figures):
    stat, sched, written = s.idle_cpu(seconds)
    figures.idle.append((where, stat, sched, written))


def quit_without_saving(s, figures):
    s.send(b"Q")
    s.wait_for(screens.terminate, what="the terminate screen")
    s.send(b"Q")
    figures.statuses.append(s.wait_end())


def pause_run(build, cwd, env, figures):
    """One normal start: the intro, the pause, the main menu."""
    s, title_at = start(build, cwd, env, figures)
    cpu_ns0, ticks0 = s.cpu_ns(), s.cpu_seconds()
    s.settle(0.1)
    figures.add_bytes("intro screen (from a blank terminal)", s.screen.bytes_seen)
    before = s.screen.bytes_seen
    s.wait_for(screens.main_menu, timeout=70, what="the main menu after the pause")
    menu_at = now()
    cpu_ns1, ticks1 = s.cpu_ns(), s.cpu_seconds()
    wall = menu_at - title_at
    figures.idle.append(("three-second pause (intro shown to menu, %.1f s)" % wall,
                         100.0 * (ticks1 - ticks0) / wall, 100.0 * (cpu_ns1 - cpu_ns0) / 1e9 / wall, None))
    s.settle(0.2)
    figures.add_bytes("main menu (after the pause, with the beep)", s.screen.bytes_seen - before)
    return s


def first_run(build, ws, env, seconds, figures):
    cwd = ws.directory("first-run", stored_number=False)
    s, _ = start(build, cwd, env, figures)
    s.settle(0.2)
    figures.add_bytes("intro screen (from a blank terminal)", s.screen.bytes_seen)
    idle(s, "intro, waiting for a key (first run)", seconds, figures)
    transition(s, b" ", screens.info, figures, "information screen (after the intro)")
    idle(s, "information screen, waiting for a key", seconds, figures)
    transition(s, b" ", screens.main_menu, figures, "main menu (after the information screen)")
    quit_without_saving(s, figures)
    s.close()


def apply_cycles(s, ws, env, cycles, figures):
    """Label 1 is on the screen; each round times the key "C" to the next
    label, and the peers' durable write of the same label beside it."""
    peer = shlex.quote(ws.floppy("peer.img"))
    shown = 1
    for r in range(cycles + 1):  # round 0 warms up and is not counted
        label = label_of(shown)
        peer_seconds, _ = run_timed(sh_line(f"fatlabel {peer} {label} && sync -f {peer}"), env)
        before, child_before = s.screen.bytes_seen, child_glyph_bytes(s)
        t0 = now()
        s.send(b"C")
        s.wait_for(label_shown(shown + 1), what=f"label {label_of(shown + 1)}")
        t1 = now()
        s.settle(0.1)
        shown += 1
        if r == 0:
            continue
        figures.cycle.append(t1 - t0)
        figures.cycle_peer.append(peer_seconds)
        figures.step_bytes.append(s.screen.bytes_seen - before)
        figures.step_child_bytes.append(child_glyph_bytes(s) - child_before)
    return shown


def child_glyph_bytes(s):
    """Glyphs drawn outside the label's row: what the child printed."""
    return sum(n for row, n in enumerate(s.screen.glyph_bytes_by_row) if row != LABEL_ROW)


def tour(s, ws, env, seconds, cycles, figures):
    """From the main menu through every key loop, ending the program."""
    idle(s, "main menu", seconds, figures)
    transition(s, b"D", screens.drive_selection, figures, "action screen + drive prompt (D)")
    idle(s, "drive selection", seconds, figures)
    transition(s, b"A", screens.main_menu, figures, "main menu (from the action screen)")
    transition(s, b"S", label_shown(1), figures, "action screen + labeling start (S)")
    idle(s, "labeling loop", seconds, figures)
    shown = apply_cycles(s, ws, env, cycles, figures)
    transition(s, b"R", screens.main_menu, figures, "main menu (from the labeling loop, R)")
    transition(s, b"E", screens.number_entry, figures, "action screen + number entry (E)")
    idle(s, "number entry", seconds, figures)
    transition(s, b"R", screens.main_menu, figures, "main menu (from number entry, R)")
    transition(s, b"V", screens.disk_view, figures, "view screen with listing and label (V)")
    idle(s, "disk view key loop", seconds, figures)
    transition(s, b"S", screens.view_drive_prompt, figures, "disk view drive prompt (S)")
    idle(s, "disk view drive prompt", seconds, figures)
    transition(s, b"R", screens.main_menu, figures, "main menu (from the disk view, R)")
    transition(s, b"Q", screens.terminate, figures, "terminate screen (Q)")
    idle(s, "terminate dialog", seconds, figures)
    figures.peaks.append(("after the tour (%d labels written)" % (shown - 1),
                          s.memory_kib("VmHWM"), s.memory_kib("VmRSS")))
    s.send(b"Q")
    figures.statuses.append(s.wait_end())
    s.close()
    return shown - 1


def run(build, ws, settings, report):
    figures = Figures()
    drive_a = ws.floppy("A.img", with_file=True)
    env = program_env(drive_a, ws.floppy("B.img"))
    cwd = ws.directory("normal")
    for _ in range(settings.pause_runs - 1):
        s = pause_run(build, cwd, env, figures)
        figures.peaks.append(("after the pause", s.memory_kib("VmHWM"), s.memory_kib("VmRSS")))
        quit_without_saving(s, figures)
        s.close()
    s = pause_run(build, cwd, env, figures)
    written = tour(s, ws, env, settings.idle_seconds, settings.cycles, figures)
    first_run(build, ws, env, settings.idle_seconds, figures)
    print_figures(figures, report, drive_a, written)
    return figures


def print_figures(f, report, drive_a, written):
    import label_durability

    report.section("Idle CPU of the program (% of one core; goal under 1%)")
    report.row("where", "% (stat ticks)", "% (schedstat)", "bytes written meanwhile")
    for where, stat, sched, written_bytes in f.idle:
        report.row(where, f"{stat:.2f}", f"{sched:.3f}", "-" if written_bytes is None else written_bytes)
    pauses = [(stat, sched) for where, stat, sched, _ in f.idle if where.startswith("three-second pause")]
    if len(pauses) > 1:
        report.row(f"three-second pause, median of {len(pauses)} starts", f"{median([p[0] for p in pauses]):.2f}",
                   f"{median([p[1] for p in pauses]):.3f}", "-")

    report.section("Bytes written to the terminal (goals: main menu under 1 KiB, label step under 100 bytes)")
    report.row("screen", "bytes (median)", "runs")
    for what, xs in f.screen_bytes.items():
        report.row(what, int(median(xs)), len(xs))
    if f.step_bytes:
        own = [a - b for a, b in zip(f.step_bytes, f.step_child_bytes)]
        report.row("one label step, all of it (C to the next label)", spread(f.step_bytes, 1, "{:.0f}"),
                   len(f.step_bytes))
        report.row("  of which the program's own", spread(own, 1, "{:.0f}"), len(own))
        report.row("  of which drawn from what LABEL.COM printed", spread(f.step_child_bytes, 1, "{:.0f}"),
                   len(own))

    if f.cycle:
        base = median(f.cycle_peer)
        report.section(f"Label apply cycle, key C to the next label on screen ({len(f.cycle)} rounds; "
                       "ms: median (p25-p75, min, max); goal within 1.5x)")
        report.row("line", "time ms", "x fatlabel")
        report.row("program: C -> interpreter -> LABEL.COM -> next label", spread(f.cycle, 1000.0, "{:.2f}"),
                   f"{median(f.cycle) / base:.2f}")
        report.row("sh -c 'fatlabel IMAGE LABEL && sync -f', spawned (same rounds)", spread(f.cycle_peer, 1000.0, "{:.2f}"), "1.00")
        ok = label_durability.read_back(drive_a) == label_of(written) and label_durability.fsck_clean(drive_a)
        report.note(f"drive A after the tour: last label {label_of(written)} "
                    f"{'read back by mlabel -s, fsck.fat -n clean' if ok else 'NOT read back or fsck failed'}")

    report.section("Start-up and memory (goal: peak memory under 8 MiB)")
    report.row("figure", "value")
    report.row(f"start-up to the first byte on the terminal, ms ({len(f.startup_first_byte)} starts)",
               spread(f.startup_first_byte, 1000.0, "{:.2f}"))
    report.row("start-up to the intro screen drawn (title shown), ms", spread(f.startup_title, 1000.0, "{:.2f}"))
    after_pause = [(hwm, rss) for which, hwm, rss in f.peaks if which == "after the pause"]
    if after_pause:
        report.row(f"program VmHWM / VmRSS after the pause, KiB (largest of {len(after_pause)} starts)",
                   "%d / %d" % max(after_pause))
    for which, hwm, rss in f.peaks:
        if which != "after the pause":
            report.row(f"program VmHWM / VmRSS {which}, KiB", f"{hwm} / {rss}")
    report.note("exit statuses of the runs: " + " ".join(map(str, f.statuses)))
