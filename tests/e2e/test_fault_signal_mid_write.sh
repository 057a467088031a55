#!/usr/bin/env bash
# SIGTERM and SIGHUP to the program while a command runs: the signal is
# passed on to the command, which gets about 2 s to finish before it is
# killed, and the program ends with 128 + n. Ctrl+C likewise, where only the
# command ends.
#  - An interpreter that takes 1.4 s over the signal (longer than a quick
#    kill would allow) finishes.
#  - LABEL.COM with every pwrite64 slowed to 400 ms, as on a real floppy,
#    signalled between its root-entry write and its boot-sector write: it
#    is not killed by force (after Ctrl+C it ends with "^C", status 130),
#    it holds the signal across its write and flush, and the label is then
#    old or new in both places, fsck.fat clean.
source "$(dirname "$0")/faults_lib.sh" "$1"

e2e_need_strace
cp "$(command -v sleep)" "$WORK/napper"
cat > "$WORK/careful-shell" <<EOF
#!/bin/sh
trap 'sleep 1.4; echo finished > "$WORK/finished"; exit 0' TERM HUP
echo "careful interpreter running"
'$WORK/napper' 600
EOF
cat > "$WORK/slow-shell" <<EOF
#!/bin/sh
exec strace -f -o '$WORK/trace' -e trace=pwrite64,rt_sigprocmask \
  -e inject=pwrite64:delay_exit=400000 '$BUILD/libexec/volstamp/COMMAND.COM' "\$@"
EOF
chmod +x "$WORK/careful-shell" "$WORK/slow-shell"
declare -A number=([TERM]=15 [HUP]=1)
leftovers() { pgrep -f "$WORK/napper" || true; }

expect_status() {
  local status
  status=$(e2e_status)
  [[ "$status" == $((128 + number[$1])) ]] || fail "SIG$1: status $status, want $((128 + number[$1]))"
  e2e_assert_terminal_restored
}

# LABEL.COM with slowed writes, the signal SIG sent between its root-entry
# write and its boot-sector write: by `kill` to the program (TERM, HUP), or
# as the break key (INT), which the program passes to the command alone.
slowed_label_write() {
  local sig=$1 root boot
  rm -f "$WORK/A.img" "$WORK/trace"
  e2e_image A.img OLDLABEL
  [[ "$(faults_root_label "$WORK/A.img")|$(faults_boot_label "$WORK/A.img")" == "OLDLABEL   |OLDLABEL   " ]] ||
    fail "the image is not labeled OLDLABEL in both places"
  faults_start_labeling_with "$WORK/slow-shell"
  faults_record_output
  for ((i = 0; i < 200; i++)); do
    faults_root_written "$WORK/A.img" 00000000001 && break
    sleep 0.02
  done
  ((i < 200)) || fail "SIG$sig: LABEL.COM never wrote the root entry"
  if [[ $sig == INT ]]; then
    e2e_keys C-c
    e2e_wait_for "Continuing Label Sequence With 00000000002" 5
    faults_wait_output "^C"
  else
    kill "-$sig" "$(e2e_pid)"
    expect_status "$sig"
  fi
  for ((i = 0; i < 100; i++)); do grep -q '+++ \(killed\|exited\)' "$WORK/trace" && break; sleep 0.05; done
  grep -q 'killed by SIGKILL' "$WORK/trace" && fail "SIG$sig: LABEL.COM was killed by force: $(tail -3 "$WORK/trace")"
  if [[ $sig == INT ]]; then
    grep -q '+++ exited with 130 +++' "$WORK/trace" || fail "break key: LABEL.COM did not end with status 130: $(tail -3 "$WORK/trace")"
  fi
  root=$(faults_root_label "$WORK/A.img") boot=$(faults_boot_label "$WORK/A.img")
  # LABEL.COM holds the signals that would end it (all but its own faults)
  # from before its first write until the flush.
  sed '/pwrite64/q' "$WORK/trace" | grep -q 'rt_sigprocmask(SIG_BLOCK, ~\[' ||
    fail "SIG$sig: LABEL.COM did not hold signals before its write: $(grep -m3 sigprocmask "$WORK/trace")"
  [[ "$root" == "$boot" ]] || fail "SIG$sig: root label '$root', boot label '$boot'"
  [[ "$root" == 00000000001 || "$root" == "OLDLABEL   " ]] || fail "SIG$sig: label '$root'"
  e2e_expect_clean "$WORK/A.img"
  echo "SIG$sig, slowed LABEL.COM: label '$root' in both places, fsck clean"
}

for sig in TERM HUP; do
  rm -f "$WORK/A.img" "$WORK/finished"
  e2e_image A.img
  VOLSTAMP_DRIVE_A="$WORK/A.img"
  faults_start_labeling_with "$WORK/careful-shell"
  e2e_wait_for "careful interpreter running"
  kill "-$sig" "$(e2e_pid)"
  expect_status $sig
  [[ -s "$WORK/finished" ]] || fail "SIG$sig: the interpreter was not let finish"
  [[ -z "$(leftovers)" ]] || fail "SIG$sig: left running: $(leftovers)"
  echo "SIG$sig, careful interpreter: finished within its grace"
  slowed_label_write $sig
done

# The break key: LABEL.COM ends with "^C" and status 130, the program goes
# on, and a second Ctrl+C is its own break.
slowed_label_write INT
e2e_keys C-c
e2e_wait_for "*Break*"
e2e_press_until x e2e_ended
[[ "$(e2e_status)" == 0 ]] || fail "break key: exit status $(e2e_status)"
echo "signals during a command: ok"
