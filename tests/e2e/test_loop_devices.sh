#!/usr/bin/env bash
# A real block device (a loop device over a floppy image), as a USB floppy
# drive is one: drive A mapped to it with -a and labeled, the label read
# back past the kernel's cache (O_DIRECT); the device held by another
# program (the busy cause, Sharing violation, then Retry once it is free)
# and mounted (the mount point and the command that unmounts it); and the
# commands run as a user without permission to the device (the permission
# cause, General failure writing, and reading for VOL). Needs root and
# losetup; skipped otherwise.
source "$(dirname "$0")/lib.sh" "$1"

LIBEXEC="$BUILD/libexec/volstamp"
HOLDER="$BUILD/test-children/child_hold_exclusive"
LOOP="" EXT_LOOP="" HELD="" MOUNTED=""
loop_cleanup() {
  [[ -z $HELD ]] || kill "$HELD" 2>/dev/null || true
  [[ -z $MOUNTED ]] || umount "$MOUNTED" 2>/dev/null || true
  [[ -z ${MOUNT_POINT:-} ]] || rmdir "$MOUNT_POINT" 2>/dev/null || true
  [[ -z $EXT_LOOP ]] || losetup -d "$EXT_LOOP" 2>/dev/null || true
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  e2e_cleanup
}
trap loop_cleanup EXIT

((EUID == 0)) || e2e_skip "loop devices need root"
command -v losetup >/dev/null || e2e_skip "loop devices need losetup (apt-get install mount)"
e2e_image floppy.img
if ! LOOP=$(losetup -f --show "$WORK/floppy.img" 2>/dev/null); then
  LOOP=""
  e2e_skip "no loop device could be set up (losetup -f failed)"
fi

# LABEL.COM run by hand on drive A = the loop device; its questions read
# standard input. Prints what it said; sets STATUS.
label_by_hand() {
  local answers=$1
  shift
  STATUS=0
  printf '%s' "$answers" | (cd / && env VOLSTAMP_DRIVE_A="$LOOP" "$@" "$LIBEXEC/LABEL.COM" A:00000000099 exit) \
    > "$WORK/.said" 2>&1 || STATUS=$?
  cat "$WORK/.said"
}
# The label as mlabel reads it from the device (its complaint that a loop
# device has no geometry left out).
loop_label() { mlabel -s -i "$1" :: 2>/dev/null | sed -n 's/^ Volume label is \([^ ]*\).*/\1/p'; }
expect_said() { grep -qF -- "$1" "$WORK/.said" || fail "LABEL.COM did not say '$1': $(cat "$WORK/.said")"; }

# -a names the device; D A S C labels it.
printf '\x0b\x00%s' 00000000001 > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP -a $LOOP"
e2e_wait_for "MAIN MENU"
e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000002"
[[ "$(loop_label "$LOOP")" == 00000000001 ]] || fail "label on $LOOP: $(loop_label "$LOOP")"

# Held open exclusively by another program: the busy cause, then Retry
# once the program has let go.
"$HOLDER" "$LOOP" > "$WORK/.holder" 2>&1 &
HELD=$!
for ((i = 0; i < 100; i++)); do grep -q held "$WORK/.holder" 2>/dev/null && break; sleep 0.05; done
grep -q held "$WORK/.holder" || fail "the holder did not take $LOOP: $(cat "$WORK/.holder")"
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
e2e_expect_at 14 1 "$LOOP is in use by another program"
e2e_expect_at 15 1 "Sharing violation writing drive A"
e2e_expect_at 16 1 "Abort, Retry, Fail?"
[[ "$(loop_label "$LOOP")" == 00000000001 ]] || fail "a busy device was written"
kill "$HELD" && wait "$HELD" 2>/dev/null || true
HELD=""
e2e_keys R
e2e_wait_for "Continuing Label Sequence With 00000000003"
[[ "$(loop_label "$LOOP")" == 00000000002 ]] || fail "label after Retry: $(loop_label "$LOOP")"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_status >/dev/null

# The label is read back from the device itself: a second descriptor with
# O_DIRECT, read after the flush.
if command -v strace >/dev/null; then
  strace -f -o "$WORK/.trace" -e trace=openat,pread64,fsync,fdatasync,close env VOLSTAMP_DRIVE_A="$LOOP" "$LIBEXEC/LABEL.COM" \
    A:00000000042 exit </dev/null >/dev/null 2>&1 || fail "LABEL.COM under strace: status $?"
  direct=$(grep -m1 -n 'O_DIRECT' "$WORK/.trace" | cut -d: -f1)
  synced=$({ grep -n 'f\(data\)\?sync(' "$WORK/.trace" || true; } | head -1 | cut -d: -f1)
  [[ -n $direct && -n $synced ]] || fail "no O_DIRECT read-back after the flush: $(cat "$WORK/.trace")"
  ((direct > synced)) || fail "the device was opened for direct reads before the flush"
  fd=$(sed -n "${direct}p" "$WORK/.trace" | sed 's/.*= \([0-9]*\)$/\1/')
  # Until that descriptor is closed: its number is then free for others.
  reads=$(tail -n +"$direct" "$WORK/.trace" | sed "/close($fd)/q" | grep -c "pread64($fd, ")
  ((reads == 2)) || fail "expected the root entry and the boot sector read back, got $reads reads"
  [[ "$(loop_label "$LOOP")" == 00000000042 ]] || fail "label after the traced write"
else
  e2e_skip_part "the trace of the read-back: no strace (apt-get install strace)"
fi

# Mounted: the mount point and the command that unmounts it. Where this
# kernel has no vfat, a second loop device with ext2 on it is mounted. The
# mount point is short, so that the line names it in full.
MOUNT_POINT=$(mktemp -d /tmp/vsm.XXXX)
MOUNTED_LOOP=$LOOP
if ! mount -t vfat "$LOOP" "$MOUNT_POINT" 2>/dev/null; then
  MOUNTED_LOOP=""
  if command -v mkfs.ext2 >/dev/null && truncate -s 1440k "$WORK/ext.img" && mkfs.ext2 -q -F "$WORK/ext.img" &&
    EXT_LOOP=$(losetup -f --show "$WORK/ext.img" 2>/dev/null); then
    mount -t ext2 "$EXT_LOOP" "$MOUNT_POINT" 2>/dev/null && MOUNTED_LOOP=$EXT_LOOP
  fi
fi
if [[ -n $MOUNTED_LOOP ]]; then
  MOUNTED="$MOUNT_POINT"
  (LOOP=$MOUNTED_LOOP label_by_hand F >/dev/null; exit "$STATUS") && fail "LABEL.COM wrote under a mounted file system"
  expect_said "$MOUNTED_LOOP is mounted on $MOUNT_POINT:"
  expect_said "run udisksctl unmount -b $MOUNTED_LOOP"
  expect_said "Sharing violation writing drive A"
  umount "$MOUNT_POINT" && MOUNTED=""
else
  e2e_skip_part "the mounted case: no file system could be mounted here"
fi
[[ -z $EXT_LOOP ]] || { losetup -d "$EXT_LOOP" && EXT_LOOP=""; }

# A user without permission to the device (root:disk 0660): the cause names
# the user, by name when USER can be theirs, else by number.
if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  nobody=$(id -u nobody)
  label_by_hand F "${as_nobody[@]}" env USER=nobody >/dev/null
  expect_said "$LOOP: permission denied for user nobody:"
  expect_said "see Permissions in volstamp(1)"
  expect_said "General failure writing drive A"
  label_by_hand F "${as_nobody[@]}" env -u USER -u LOGNAME >/dev/null
  expect_said "$LOOP: permission denied for uid $nobody:"
  printf F | (cd / && "${as_nobody[@]}" env -u USER -u LOGNAME VOLSTAMP_DRIVE_A="$LOOP" \
    "$LIBEXEC/COMMAND.COM" "/C VOL A:") > "$WORK/.said" 2>&1 && fail "VOL read a device it may not"
  # VOL's one row: the cause, with DOS's message where both fit.
  expect_said "$LOOP: permission denied for uid $nobody: see Permissions in volstamp(1)"
else
  e2e_skip_part "the permission case: no setpriv or no user nobody"
fi
[[ "$(loop_label "$LOOP")" == 00000000042 ]] || fail "a refused write changed the label"
out=$(fsck.fat -n "$LOOP" 2>&1) || fail "fsck.fat -n $LOOP: $out"
echo "loop devices: ok"
