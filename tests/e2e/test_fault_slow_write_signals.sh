#!/usr/bin/env bash
# LABEL.COM with every pwrite64 taking 2 s before it lands (a slow floppy),
# and the program told to end in the middle of its write: by SIGTERM, by
# SIGHUP, and by the end of its piped input. The command's grace (2 s) is
# shorter than its write (4 s for the root entry and the boot sector), but
# it is never ended by force inside the write: the label is new in both
# places and fsck.fat finds the image clean every time. The program then
# ends (128 + n after a signal; the break path, status 0, after the end of
# input).
source "$(dirname "$0")/faults_lib.sh" "$1"

command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 77; }
cat > "$WORK/slow-shell" <<EOF2
#!/bin/sh
exec strace -f -o '$WORK/trace' -e trace=pwrite64 \
  -e inject=pwrite64:delay_enter=2000000 '$BUILD/libexec/volstamp/COMMAND.COM' "\$@"
EOF2
chmod +x "$WORK/slow-shell"
declare -A number=([TERM]=15 [HUP]=1)

fresh_image() {
  rm -f "$WORK/A.img" "$WORK/trace" "$WORK/VOLSTAMP.CSV" "$WORK/piped/VOLSTAMP.CSV"
  e2e_image A.img OLDLABEL
  VOLSTAMP_DRIVE_A="$WORK/A.img"
}

# Waits until LABEL.COM is in its first write (the trace shows its start,
# 2 s before the root entry lands).
wait_for_first_write() {
  local i
  for ((i = 0; i < 300; i++)); do
    grep -q 'pwrite64(' "$WORK/trace" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "$1: LABEL.COM never began to write"
}

# After LABEL.COM ended: the label new in the root entry and the boot
# sector, fsck clean, and the write's line in the record, which LABEL.COM
# writes before it lets a signal act.
expect_whole_label() {
  local what=$1 record=$2 i root boot
  # LABEL.COM has ended once its tracer has.
  for ((i = 0; i < 300; i++)); do pgrep -f -- "-o $WORK/trace" >/dev/null || break; sleep 0.05; done
  root=$(faults_root_label "$WORK/A.img") boot=$(faults_boot_label "$WORK/A.img")
  [[ "$root|$boot" == "00000000001|00000000001" ]] || fail "$what: root label '$root', boot label '$boot'"
  e2e_expect_clean "$WORK/A.img"
  grep -q '"OLDLABEL","00000000001","ok"$' "$record" || fail "$what: no line in the record: $(cat "$record")"
  echo "$what: the label whole in both places, fsck clean, the line in the record"
}

for sig in TERM HUP; do
  fresh_image
  faults_start_labeling_with "$WORK/slow-shell"
  wait_for_first_write "SIG$sig"
  sleep 0.1
  kill "-$sig" "$(e2e_pid)"
  status=$(e2e_status)
  [[ "$status" == $((128 + number[$sig])) ]] || fail "SIG$sig: status $status, want $((128 + number[$sig]))"
  e2e_assert_terminal_restored
  expect_whole_label "SIG$sig" "$WORK/VOLSTAMP.CSV"
done

# The end of piped input: D, A, S, C, and the pipe ends as LABEL.COM starts.
e2e_stop
fresh_image
mkdir -p "$WORK/piped"
printf '\x0b\x0000000000001' > "$WORK/piped/LASTVOL.NUM"
status=0
printf 'dasc' | (cd "$WORK/piped" && exec env COMSPEC="$WORK/slow-shell" VOLSTAMP_DRIVE_A="$WORK/A.img" \
  timeout -k 1 60 "$VOLSTAMP" >"$WORK/piped/.out" 2>&1) || status=$?
[[ $status == 0 ]] || fail "end of input: status $status: $(tail -c 300 "$WORK/piped/.out")"
grep -qaF '*Break*' "$WORK/piped/.out" || fail "end of input: no *Break*"
expect_whole_label "end of input" "$WORK/piped/VOLSTAMP.CSV"
echo "slow writes and outside signals: ok"
