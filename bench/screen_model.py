"""A small 80x25 terminal model: enough of a VT100 to follow what VOLSTAMP
writes (cursor moves, erase, text) so that the benchmarks can wait for a
text to be on the screen, and count the bytes that drew it."""

import codecs

ROWS, COLUMNS = 25, 80


class ScreenModel:
    def __init__(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row, self.col = 1, 1
        self.pending_wrap = False
        self.bells = 0
        self.bytes_seen = 0
        # Glyphs written per row, for telling whose output drew what.
        self.glyph_bytes_by_row = [0] * (ROWS + 1)
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._escape = None  # bytes of an unfinished escape sequence

    def text(self, row):
        return "".join(self.cells[row - 1])

    def contains(self, row, column, text):
        return self.text(row)[column - 1:column - 1 + len(text)] == text

    def dump(self):
        return "\n".join(self.text(r).rstrip() for r in range(1, ROWS + 1))

    def feed(self, data: bytes):
        self.bytes_seen += len(data)
        for byte in data:
            if self._escape is not None:
                self._escape_byte(byte)
            elif byte == 0x1B:
                self._escape = bytearray()
            elif byte < 0x20:
                self._control(byte)
            else:
                for ch in self._decoder.decode(bytes([byte])):
                    self._glyph(ch, byte)

    def _control(self, byte):
        if byte == 0x0D:
            self.col, self.pending_wrap = 1, False
        elif byte == 0x0A:
            self._line_feed()
        elif byte == 0x08:
            self.col, self.pending_wrap = max(1, self.col - 1), False
        elif byte == 0x07:
            self.bells += 1

    def _line_feed(self):
        self.pending_wrap = False
        if self.row == ROWS:
            self.cells.pop(0)
            self.cells.append([" "] * COLUMNS)
        else:
            self.row += 1

    def _glyph(self, ch, last_byte):
        if self.pending_wrap:
            self.col = 1
            self._line_feed()
        self.cells[self.row - 1][self.col - 1] = ch
        self.glyph_bytes_by_row[self.row] += len(ch.encode("utf-8"))
        if self.col == COLUMNS:
            self.pending_wrap = True
        else:
            self.col += 1

    def _escape_byte(self, byte):
        seq = self._escape
        seq.append(byte)
        if len(seq) == 1:
            if byte != ord("["):  # a two-byte escape: nothing we model
                self._escape = None
            return
        if 0x40 <= byte <= 0x7E:
            self._escape = None
            self._csi(bytes(seq[1:-1]).decode("ascii", "replace"), chr(byte))

    def _csi(self, params, final):
        private = params.startswith("?")
        if private:
            return  # cursor shown / hidden
        numbers = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []

        def arg(i, default):
            return numbers[i] if len(numbers) > i and numbers[i] > 0 else default

        self.pending_wrap = False
        if final in "Hf":
            self.row = min(ROWS, arg(0, 1))
            self.col = min(COLUMNS, arg(1, 1))
        elif final == "C":
            self.col = min(COLUMNS, self.col + arg(0, 1))
        elif final == "D":
            self.col = max(1, self.col - arg(0, 1))
        elif final == "A":
            self.row = max(1, self.row - arg(0, 1))
        elif final == "B":
            self.row = min(ROWS, self.row + arg(0, 1))
        elif final == "J" and arg(0, 0) == 2:
            self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        elif final == "K":
            start = self.col - 1 if arg(0, 0) == 0 else 0
            end = COLUMNS if arg(0, 0) != 1 else self.col
            for c in range(start, end):
                self.cells[self.row - 1][c] = " "
