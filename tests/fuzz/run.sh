#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build side by side for SECONDS each.
#
#   run.sh BUILD_DIR SECONDS quick   on the committed corpus; what the run
#                                    finds new is thrown away (make test)
#   run.sh BUILD_DIR SECONDS keep    on BUILD_DIR/corpus-NAME, seeded from the
#                                    committed corpus and kept between runs
#                                    (make fuzz)
#
# A crash, sanitizer report, leak or hang fails the run; the input that
# caused it is left in BUILD_DIR/fuzz-findings/ and its log shown.
set -uo pipefail

if (($# != 3)) || [[ $3 != quick && $3 != keep ]]; then
  echo "usage: $0 BUILD_DIR SECONDS quick|keep" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
mode=$3
corpora="$(cd "$(dirname "$0")" && pwd)/corpus"
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$findings" "$logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

targets=()
for seeds in "$corpora"/*/; do
  name=$(basename "$seeds")
  [[ -x "$build/fuzz/fuzz_$name" ]] || { echo "fuzz: $build/fuzz/fuzz_$name is not built" >&2; exit 2; }
  targets+=("$name")
done

pids=()
for name in "${targets[@]}"; do
  if [[ $mode == keep ]]; then
    dirs=("$build/corpus-$name")
    mkdir -p "${dirs[0]}"
    cp -n "$corpora/$name"/* "${dirs[0]}/"
  else
    # New inputs go to the first directory, so the committed one is only read.
    dirs=("$scratch/$name" "$corpora/$name")
    mkdir -p "${dirs[0]}"
  fi
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "${dirs[@]}" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")
    printf 'fuzz %-16s ok, %s executions in %ss\n' "$name" "${runs:-?}" "$seconds"
  else
    failed=1
    printf 'fuzz %-16s FAILED (log: %s)\n' "$name" "$logs/$name.log"
    grep -E -A25 '^==[0-9]+==|runtime error|deadly signal|Test unit written' "$logs/$name.log" | head -60
  fi
done
exit $failed
