#!/usr/bin/env bash
# Two USB floppy drives (loop devices, found through a machine made under
# VOLSTAMP_SYSTEM_ROOT): LABEL.COM and VOL run by hand settle drives A and B
# as the program does, from the same variables, and a drive named through a
# link (as /dev/disk/by-id names them) is the drive found, so that B is
# never A's disk. Both variables naming one disk: the program refuses to
# start, and B is no drive for the commands. Needs root and losetup.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/machine_lib.sh"

LIBEXEC="$BUILD/libexec/volstamp"
FIRST="" SECOND=""
by_hand_cleanup() {
  [[ -z $SECOND ]] || losetup -d "$SECOND" 2>/dev/null || true
  [[ -z $FIRST ]] || losetup -d "$FIRST" 2>/dev/null || true
  e2e_cleanup
}
trap by_hand_cleanup EXIT
if ((EUID != 0)) || ! command -v losetup >/dev/null || ! command -v mlabel >/dev/null; then
  e2e_skip "needs root, losetup and mtools"
fi
"$MKFLOPPY" "$WORK/first.img" 1440 >/dev/null && "$MKFLOPPY" "$WORK/second.img" 1440 >/dev/null
FIRST=$(losetup -f --show "$WORK/first.img" 2>/dev/null) || { FIRST=""; e2e_skip "no loop device could be set up (losetup -f failed)"; }
SECOND=$(losetup -f --show "$WORK/second.img" 2>/dev/null) || { SECOND=""; e2e_skip "no loop device could be set up (losetup -f failed)"; }
# Found in the kernel's name order: loop10 before loop9 would be wrong.
if [[ "$(printf '%s\n' "${FIRST#/dev/}" "${SECOND#/dev/}" | sort -V | head -1)" != "${FIRST#/dev/}" ]]; then
  swap=$FIRST FIRST=$SECOND SECOND=$swap
fi
machine_root "$WORK/machine"
for loop in "$FIRST" "$SECOND"; do
  machine_disk "${loop#/dev/}" "$(( $(stat -c '0x%t' "$loop") )):$(( $(stat -c '0x%T' "$loop") ))" 2880 1 \
    "TEAC    " "FD-05PUB        " 08 04
done
mkdir "$WORK/by-id"
ln -s "$FIRST" "$WORK/by-id/usb-TEAC_FD-05PUB-first"
ln -s "$SECOND" "$WORK/by-id/usb-TEAC_FD-05PUB-second"
export VOLSTAMP_SYSTEM_ROOT="$WORK/machine" VOLSTAMP_RECORD=
unset VOLSTAMP_DRIVE_A VOLSTAMP_DRIVE_B

loop_label() { mlabel -s -i "$1" :: 2>/dev/null | sed -n 's/^ Volume label is \([^ ]*\).*/\1/p'; }
# LABEL.COM run by hand with the variables given as NAME=VALUE; F answers a
# question, should there be one.
label_by_hand() {
  local label=$1
  shift
  (cd "$WORK" && printf 'F' | env "$@" "$LIBEXEC/LABEL.COM" "$label" exit) > "$WORK/.said" 2>&1 || true
}
# What the program says drive A and B are, with the same variables.
program_drives() { (cd "$WORK" && env "$@" "$VOLSTAMP" --drives) 2>&1 | head -2; }

# Each way of naming drive A: B is the other found drive, for the program
# and by hand, and LABEL.COM B: writes that drive's disk only.
n=0
for named_a in "$SECOND" "$WORK/by-id/usb-TEAC_FD-05PUB-second" "$FIRST" "$WORK/by-id/usb-TEAC_FD-05PUB-first"; do
  if [[ "$(readlink -f "$named_a")" == "$SECOND" ]]; then other=$FIRST; else other=$SECOND; fi
  n=$((n + 1))
  mlabel -i "$FIRST" ::FIRST >/dev/null 2>&1 && mlabel -i "$SECOND" ::SECOND >/dev/null 2>&1
  before_a=$(loop_label "$(readlink -f "$named_a")")
  program_drives VOLSTAMP_DRIVE_A="$named_a" | grep -qF "Drive B: $other (found" ||
    fail "the program's drive B with VOLSTAMP_DRIVE_A=$named_a: $(program_drives VOLSTAMP_DRIVE_A="$named_a")"
  program_drives VOLSTAMP_DRIVE_A="$named_a" | grep -qF "Drive A: $named_a (VOLSTAMP_DRIVE_A; USB floppy drive TEAC FD-05PUB)" ||
    fail "drive A is not the drive found: $(program_drives VOLSTAMP_DRIVE_A="$named_a")"
  label_by_hand "B:0000000000$n" VOLSTAMP_DRIVE_A="$named_a"
  [[ "$(loop_label "$other")" == "0000000000$n" ]] ||
    fail "LABEL.COM B: with VOLSTAMP_DRIVE_A=$named_a did not label $other: $(cat "$WORK/.said")"
  [[ "$(loop_label "$(readlink -f "$named_a")")" == "$before_a" ]] ||
    fail "LABEL.COM B: with VOLSTAMP_DRIVE_A=$named_a wrote drive A's disk"
  (cd "$WORK" && env VOLSTAMP_DRIVE_A="$named_a" "$LIBEXEC/COMMAND.COM" "/C VOL B:") > "$WORK/.vol" 2>&1 </dev/null || true
  grep -qF "0000000000$n" "$WORK/.vol" || fail "VOL B: with VOLSTAMP_DRIVE_A=$named_a: $(cat "$WORK/.vol")"
  # And B named, A unset: A is the other drive.
  label_by_hand "A:0000000000$n" VOLSTAMP_DRIVE_B="$named_a"
  [[ "$(loop_label "$(readlink -f "$named_a")")" == "$before_a" ]] ||
    fail "LABEL.COM A: with VOLSTAMP_DRIVE_B=$named_a wrote drive B's disk"
done

# The record names the device written, not the link it was named by.
label_by_hand B:00000000005 VOLSTAMP_DRIVE_B="$WORK/by-id/usb-TEAC_FD-05PUB-first" VOLSTAMP_RECORD="$WORK/rec.csv"
tail -1 "$WORK/rec.csv" | grep -qF "\"B\",\"$FIRST\"," || fail "record of the write: $(cat "$WORK/rec.csv")"

# One disk named for both drives, once through a link: the program refuses
# to start; by hand, B stands for nothing and says why.
status=0
(cd "$WORK" && env VOLSTAMP_DRIVE_A="$FIRST" VOLSTAMP_DRIVE_B="$WORK/by-id/usb-TEAC_FD-05PUB-first" "$VOLSTAMP") \
  > "$WORK/.out" 2>&1 </dev/null || status=$?
[[ $status == 2 ]] || fail "one disk for both drives: exit status $status: $(cat "$WORK/.out")"
grep -qF "VOLSTAMP_DRIVE_B: $WORK/by-id/usb-TEAC_FD-05PUB-first is a disk of drive A as well (VOLSTAMP_DRIVE_A)" \
  "$WORK/.out" || fail "one disk for both drives: $(cat "$WORK/.out")"
mlabel -i "$FIRST" ::FIRST >/dev/null 2>&1
label_by_hand B:00000000009 VOLSTAMP_DRIVE_A="$FIRST" VOLSTAMP_DRIVE_B="$WORK/by-id/usb-TEAC_FD-05PUB-first"
[[ "$(loop_label "$FIRST")" == FIRST ]] || fail "LABEL.COM B: wrote drive A's disk named twice"
grep -qF "VOLSTAMP_DRIVE_B names the disk of drive A" "$WORK/.said" || fail "no cause: $(cat "$WORK/.said")"
grep -qF "Invalid drive specification" "$WORK/.said" || fail "no DOS message: $(cat "$WORK/.said")"
echo "drives by hand: ok"
