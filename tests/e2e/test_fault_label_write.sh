#!/usr/bin/env bash
# A label write is all or nothing. LABEL.COM's writes are slowed under
# strace as on a real floppy; between its root-entry write and its
# boot-sector write it gets SIGTERM or SIGHUP (run directly and through
# COMMAND.COM), or a second LABEL.COM starts on the same image. Each time
# the disk afterwards holds one label in both places and fsck finds it clean;
# the second writer gets the question of a busy disk and writes nothing.
source "$(dirname "$0")/faults_lib.sh" "$1"

LIBEXEC="$BUILD/libexec/volstamp"
readonly OLD=00000000041 NEW=00000000042
e2e_need_strace
VOLSTAMP_DRIVE_A="$WORK/A.img"
export VOLSTAMP_DRIVE_A

# The boot sector's copy of the label (FAT12/16: 11 bytes at 0x2B).
boot_label() { dd if="$1" bs=1 skip=43 count=11 status=none | sed 's/ *$//'; }
# The label entry of the 1.44 MB image's root directory (sectors 19-32).
root_region() { dd if="$1" bs=512 skip=19 count=14 status=none; }

expect_one_label() {
  local img=$1 want=$2 root boot
  root=$(e2e_label_of "$img")
  boot=$(boot_label "$img")
  [[ "$root" == "$boot" ]] || fail "$3: root entry '$root', boot sector '$boot'"
  [[ -z $want || "$root" == "$want" ]] || fail "$3: label '$root', want '$want'"
  e2e_expect_clean "$img"
}

# Starts COMMAND... under strace in the background, without a terminal, its
# first disk write held a second; sets WRITER (strace's pid) and
# LABELER (the traced program's pid) and returns once that first write (the
# root entry) is on the image.
start_slowed_writer() {
  local label=$1 i
  shift
  setsid strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_exit=1000000:when=1 \
    "$@" </dev/null >"$WORK/.writer" 2>&1 &
  WRITER=$!
  for ((i = 0; i < 400; i++)); do
    root_region "$WORK/A.img" | grep -qaF "$label" && break
    sleep 0.02
  done
  root_region "$WORK/A.img" | grep -qaF "$label" || fail "the slowed writer never wrote the root entry"
  local tracer
  tracer=$(pgrep -P "$WRITER" -x strace || echo "$WRITER")  # setsid may have forked
  LABELER=$(pgrep -P "$tracer" | head -1)
  [[ -n $LABELER ]] || fail "no traced program under strace $WRITER"
  boot_label "$WORK/A.img" | grep -qx "$OLD" || fail "the boot sector was written before the test could step in"
}

# The slowed writer's exit status, in STATUS.
wait_writer() {
  STATUS=0
  wait "$WRITER" 2>/dev/null || STATUS=$?
}

fresh_image() {
  rm -f "$WORK/A.img"
  e2e_image A.img "$OLD"
}

# A signal between the two writes.
declare -A number=([TERM]=15 [HUP]=1)
for sig in TERM HUP; do
  for via in direct interpreter; do
    fresh_image
    if [[ $via == direct ]]; then
      start_slowed_writer "$NEW" "$LIBEXEC/LABEL.COM" "A:$NEW" exit
    else
      start_slowed_writer "$NEW" "$LIBEXEC/COMMAND.COM" /C "LABEL.COM A:$NEW exit"
    fi
    kill "-$sig" "$LABELER"
    wait_writer
    [[ $STATUS == $((128 + number[$sig])) ]] || fail "SIG$sig $via: status $STATUS: $(cat "$WORK/.writer")"
    expect_one_label "$WORK/A.img" "$NEW" "SIG$sig $via"
    echo "SIG$sig between the writes, $via: $NEW in both places, clean"
  done
done

# A second writer while the first is between its writes (stopped there, so
# that it stays in the middle however slow this machine is).
fresh_image
start_slowed_writer "$NEW" "$LIBEXEC/LABEL.COM" "A:$NEW" exit
kill -STOP "$LABELER"
e2e_start "$LIBEXEC/LABEL.COM A:00000000077 exit"
e2e_wait_for "Abort, Retry, Fail?"
e2e_shows "$WORK/A.img is locked by another program" || fail "the busy disk's question names no cause"
e2e_shows "Lock violation writing drive A" || fail "the busy disk's question is not DOS's"
e2e_keys F
status=$(e2e_status)
[[ $status != 0 ]] || fail "the second writer on a terminal exited 0"
setsid "$LIBEXEC/LABEL.COM" A:00000000088 exit </dev/null >"$WORK/.second" 2>&1 && fail "the second writer without a terminal exited 0"
grep -qF "Abort, Retry, Fail?" "$WORK/.second" || fail "no question without a terminal: $(cat "$WORK/.second")"
kill -CONT "$LABELER"
wait_writer
[[ $STATUS == 0 ]] || fail "the first writer: status $STATUS: $(cat "$WORK/.writer")"
expect_one_label "$WORK/A.img" "$NEW" "two writers"
echo "two writers: the second was refused, $NEW in both places, clean"
