#!/usr/bin/env bash
# Starts VOLSTAMP for `make run`, always in demo/, so that LASTVOL.NUM lands
# there and not in the source tree. Without a configured drive, drives A and
# B are two blank 1.44 MB floppy images in demo/, made on first use; a drive
# configured by a relative path is taken from the directory make runs in.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/demo"

if [[ -z "${VOLSTAMP_DRIVE_A+set}" && -z "${VOLSTAMP_DRIVE_B+set}" ]]; then
  for d in A B; do
    [[ -e "$top/demo/$d.img" ]] || "$build/mkfloppy" "$top/demo/$d.img" 1440
  done
  export VOLSTAMP_DRIVE_A="$top/demo/A.img" VOLSTAMP_DRIVE_B="$top/demo/B.img"
fi
for var in VOLSTAMP_DRIVE_A VOLSTAMP_DRIVE_B; do
  if [[ -n "${!var:-}" && "${!var}" != /* ]]; then export "$var=$PWD/${!var}"; fi
done
cd "$top/demo"
exec "$build/volstamp"
