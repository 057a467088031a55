"""The figures as plain-text tables, one per measure, columns aligned."""

import sys


class Report:
    def __init__(self):
        self.sections = []  # (title, rows, notes)

    def section(self, title):
        self.sections.append((title, [], []))
        progress(f"-- {title}")

    def row(self, *cells):
        self.sections[-1][1].append([str(c) for c in cells])

    def note(self, text):
        self.sections[-1][2].append(text)

    def render(self):
        out = []
        for title, rows, notes in self.sections:
            out.append("")
            out.append(title)
            if rows:
                widths = [max(len(r[i]) for r in rows if len(r) > i) for i in range(max(map(len, rows)))]
                for k, r in enumerate(rows):
                    out.append("  " + "  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
                    if k == 0:
                        out.append("  " + "  ".join("-" * w for w in widths))
            for n in notes:
                out.append("  " + n)
        return "\n".join(out) + "\n"


def progress(text):
    print(text, file=sys.stderr, flush=True)
