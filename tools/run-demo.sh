#!/usr/bin/env bash
# Starts VOLSTAMP for `make run`. Without a configured drive, drives A and B
# are two blank 1.44 MB floppy images in demo/, made on first use, and the
# program runs in demo/ so that LASTVOL.NUM lands there.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${VOLSTAMP_DRIVE_A+set}" && -z "${VOLSTAMP_DRIVE_B+set}" ]]; then
  mkdir -p "$top/demo"
  for d in A B; do
    [[ -e "$top/demo/$d.img" ]] || "$build/mkfloppy" "$top/demo/$d.img" 1440
  done
  export VOLSTAMP_DRIVE_A="$top/demo/A.img" VOLSTAMP_DRIVE_B="$top/demo/B.img"
  cd "$top/demo"
fi
exec "$build/volstamp"
