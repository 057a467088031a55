#!/usr/bin/env bash
# Remakes the seed disks of the fat_volume target with mkfs.fat and mtools:
# small FAT12, FAT16 and FAT32 volumes with files, labels, deleted entries,
# long names and full roots. Trailing zero bytes are cut off; the target pads
# each disk back to the size its boot sector gives.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus/fat_volume"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export MTOOLS_SKIP_CHECK=1

trimmed() {  # IMAGE NAME: the image without its trailing zeros, into the corpus
  python3 - "$1" "$out/$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().rstrip(b'\0')
open(sys.argv[2], 'wb').write(data)
PY
}
files() {  # IMAGE COUNT: COUNT small files in the root
  local i
  for ((i = 1; i <= $2; i++)); do echo "file $i" > "$work/f"; mcopy -i "$1" "$work/f" "::F$i.TXT"; done
}

img="$work/a"; mkfs.fat -C -F 12 "$img" 160 >/dev/null
files "$img" 3; mmd -i "$img" ::SUB; mlabel -i "$img" ::00000000007
echo long > "$work/f"; mcopy -i "$img" "$work/f" "::a long file name.text"
mdel -i "$img" ::F2.TXT; mattrib -i "$img" +h ::F3.TXT
trimmed "$img" fat12_files_label

img="$work/b"; mkfs.fat -C -F 12 "$img" 1440 >/dev/null
trimmed "$img" fat12_blank_floppy

img="$work/c"; mkfs.fat -C -F 12 -r 16 "$img" 160 >/dev/null
files "$img" 16
trimmed "$img" fat12_root_full

img="$work/d"; mkfs.fat -C -F 16 -s 1 -r 32 "$img" 2400 >/dev/null
files "$img" 2; mlabel -i "$img" ::BACKUP
trimmed "$img" fat16_label

# mtools reads a FAT32 this small as FAT12, so the root entries of these two
# are written directly: empty files, and a label entry.
root_entries() {  # IMAGE NAME... : entries (11-byte name, _ for a blank, then the attribute in hex) into the root cluster
  python3 - "$@" <<'PY'
import struct, sys
image, entries = sys.argv[1], sys.argv[2:]
with open(image, 'r+b') as f:
    boot = f.read(512)
    bps, spc, reserved, fats = struct.unpack_from('<HBHB', boot, 11)
    fat_size, root = struct.unpack_from('<I', boot, 36)[0], struct.unpack_from('<I', boot, 44)[0]
    at = (reserved + fats * fat_size + (root - 2) * spc) * bps
    for i, e in enumerate(entries):
        name, attr = e[:11].replace('_', ' '), int(e[11:], 16)
        f.seek(at + 32 * i)
        f.write(name.encode().ljust(11) + bytes([attr]) + bytes(20))
PY
}

img="$work/e"; mkfs.fat -C -F 32 -s 1 -R 8 "$img" 1024 >/dev/null 2>&1
root_entries "$img" $(for i in $(seq 1 16); do printf 'FILE%-4dTXT20\n' "$i" | tr ' ' _; done)
trimmed "$img" fat32_root_full

img="$work/g"; mkfs.fat -C -F 32 -s 2 -R 8 "$img" 1024 >/dev/null 2>&1
root_entries "$img" "00000000042"08 README__TXT20 SUB________10
trimmed "$img" fat32_label
ls -l "$out"
