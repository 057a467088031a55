#!/usr/bin/env bash
# Runs the benchmarks against a build and prints a table of figures.
#   bench/run.sh [BUILD_DIR]          everything but the soak
#   bench/run.sh [BUILD_DIR] --soak   SOAK_LABELS labels in a row (10000)
# See bench/volstamp_bench.py for the settings taken from the environment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
for tool in python3 mkfs.fat fatlabel mlabel fsck.fat sync; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/volstamp_bench.py" "$build" "$@"
