#!/usr/bin/env bash
# After ctest: what did not run, and why. Reads the log of the last ctest
# run in BUILD_DIR: an end-to-end script says "SKIPPED: why" (for the whole
# script when it then exits 77, or for the cases it leaves out), a
# GoogleTest test "...: Skipped" and then why.
set -uo pipefail
log="${1:?build directory}/Testing/Temporary/LastTest.log"
[[ -f $log ]] || exit 0
report=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; gtest = 0; next }
  /^SKIPPED: / { sub(/^SKIPPED: /, ""); print "  " name ": " $0; next }
  /: Skipped$/ { gtest = 1; next }
  gtest && /^\[  SKIPPED \]/ { gtest = 0; next }
  gtest && NF { print "  " name ": " $0; gtest = 0 }
' "$log" | sort -u)
if [[ -n $report ]]; then
  echo "Skipped, in whole or in part (these tests did not show that their behaviour works here):"
  echo "$report"
else
  echo "Nothing was skipped."
fi
