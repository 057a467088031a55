#!/usr/bin/env bash
# Keys from a pipe that ends while a command runs: at LABEL.COM's question
# (a write-protected image) and at VOL's (a missing image) the command takes
# Fail, with a command that reads nothing it is ended 2 s later, and a label
# that needs no answer is still written; the program then takes the break
# path and ends. Also a pause (Ctrl+S) that the end of input meets, and the
# program started with standard input or output closed. No terminal here:
# nothing may wait for one. The runs go side by side, each in a folder of
# its own.
source "$(dirname "$0")/faults_lib.sh" "$1"

faults_image_with_file P.img
chmod a-w "$WORK/P.img"
e2e_image A.img
cp "$(command -v sleep)" "$WORK/napper"
cat > "$WORK/sleeping-shell" <<EOF
#!/bin/sh
exec '$WORK/napper' 600
EOF
chmod +x "$WORK/sleeping-shell"
STORED_HEX=$(faults_record_hex 00000000001)
readonly STORED_HEX
leftovers() { pgrep -f "$WORK/napper" || true; }

# Starts the program in the background in $WORK/NAME with the keys of
# printf format KEYS on a pipe, the redirections REDIRECT and the
# environment settings that follow; what it writes goes to NAME/.out, its
# status and the seconds it took to NAME/.result. A program that hangs is
# ended after 30 s (status 124).
start_piped() {
  local name=$1 keys=$2 redirect=$3 dir="$WORK/$1"
  shift 3
  mkdir -p "$dir"
  printf '\x0b\x0000000000001' > "$dir/LASTVOL.NUM"
  (
    start=$SECONDS
    set +e
    # shellcheck disable=SC2059
    printf "$keys" | (cd "$dir" && eval "env $* timeout -k 1 30 '$VOLSTAMP' > '$dir/.out' 2>&1 $redirect")
    echo "$? $((SECONDS - start))" > "$dir/.result"
  ) &
}

# The run NAME ended on the break path within a few seconds (the start-up
# pause takes 2 to 3 s) with status 0, LASTVOL.NUM as it was; prints the
# seconds it took.
expect_break_end() {
  local name=$1 dir="$WORK/$1" status elapsed
  read -r status elapsed < "$dir/.result"
  ((status == 0)) || fail "$name: status $status, want 0: $(tail -c 300 "$dir/.out")"
  ((elapsed <= 12)) || fail "$name: took $elapsed s"
  [[ "$(faults_hex "$dir/LASTVOL.NUM")" == "$STORED_HEX" ]] || fail "$name: LASTVOL.NUM changed"
  [[ ${2:-} == no-screen ]] || grep -qaF '*Break*' "$dir/.out" || fail "$name: no *Break*"
  echo "$elapsed"
}
expect_output() { grep -qaF -- "$2" "$WORK/$1/.out" || fail "$1: never shown: $2"; }

# LABEL.COM's question: D, A, G, C (continue with the stored number), C
# (label); the pipe ends there.
start_piped label-question dagcc '' VOLSTAMP_DRIVE_A="$WORK/P.img"
# VOL's question in the disk view of a missing drive B: the error prompt's
# Enter, then keys the question ignores; once with R (Retry) last.
start_piped vol-question 'dbv\r\r\r' '' VOLSTAMP_DRIVE_B="$WORK/missing.img"
start_piped vol-retry 'dbv\rr' '' VOLSTAMP_DRIVE_B="$WORK/missing.img"
# A label that needs no answer is written although the input has ended.
start_piped label-written dagcc '' VOLSTAMP_DRIVE_A="$WORK/A.img"
# An interpreter that reads nothing and sleeps.
start_piped sleeping-interpreter dagcc '' VOLSTAMP_DRIVE_A="$WORK/P.img" COMSPEC="$WORK/sleeping-shell"
# A pause (Ctrl+S) met by the end of input.
start_piped pause 'd\x13' ''
# Standard input closed: it is /dev/null, at its end at once.
start_piped input-closed '' '<&-'
# Standard output and error closed: the screen goes to /dev/null, never
# into a file the program opens (Q, Q quits without saving).
start_piped output-closed qq '>&- 2>&-'
wait

expect_break_end label-question >/dev/null
expect_output label-question "Abort, Retry, Fail?"
e2e_expect_label "$WORK/P.img" ""
for run in vol-question vol-retry; do
  expect_break_end $run >/dev/null
  expect_output $run "missing.img, which does not exist"
done
# The Retry asks again in the same rows (the answer R is gone with the
# new page at once, so it need not ever be drawn).
expect_output vol-retry "Abort, Retry, Fail?"
expect_break_end label-written >/dev/null
e2e_expect_label "$WORK/A.img" 00000000001
e2e_expect_clean "$WORK/A.img"
# Ended 2 s after the end of input (SIGTERM), nothing left running.
elapsed=$(expect_break_end sleeping-interpreter)
((elapsed >= 4)) || fail "sleeping interpreter: ended after $elapsed s, before its grace"
[[ -z "$(leftovers)" ]] || fail "left running: $(leftovers)"
expect_break_end pause >/dev/null
expect_break_end input-closed >/dev/null
expect_break_end output-closed no-screen >/dev/null
echo "end of input: ok"
