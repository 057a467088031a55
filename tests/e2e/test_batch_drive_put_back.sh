#!/usr/bin/env bash
# A batch on a drive (a loop device) stopped after a disk's record line and
# before LASTVOL.NUM was moved on: the next batch finds that disk put back,
# passes it by, and the disk after it gets the next number, not the one the
# first disk carries. Needs root and losetup.
source "$(dirname "$0")/batch_lib.sh" "$1"

LOOP=""
put_back_cleanup() {
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  e2e_cleanup
}
trap put_back_cleanup EXIT
if ((EUID != 0)) || ! command -v losetup >/dev/null || ! command -v mlabel >/dev/null; then
  e2e_skip "needs root, losetup and mtools"
fi
mkfs.fat -C -i 10000001 "$WORK/d1.img" 1440 >/dev/null && mkfs.fat -C -i 10000002 "$WORK/d2.img" 1440 >/dev/null ||
  fail "mkfs.fat"
LOOP=$(losetup -f --show "$WORK/d1.img" 2>/dev/null) || { LOOP=""; e2e_skip "no loop device could be set up (losetup -f failed)"; }

stored() { printf '\v\0%s' "$1" >"$WORK/LASTVOL.NUM"; }
stored 00000000005
batch_run -a "$LOOP" --count 1
batch_expect_status 0
grep -q "disk 1 00000000005 ok" "$WORK/out" || fail "first disk not labeled: $(cat "$WORK/out" "$WORK/err")"
# As a batch killed between the record line and the save leaves it.
stored 00000000005

(cd "$WORK" && exec "$VOLSTAMP" --batch -a "$LOOP" --count 1 >"$WORK/out" 2>"$WORK/err" </dev/null) &
batch=$!
for _ in $(seq 100); do grep -q "insert the next disk" "$WORK/out" && break; sleep 0.1; done
grep -q "disk 1 already labeled 00000000005" "$WORK/out" || fail "disk put back not passed by: $(cat "$WORK/out" "$WORK/err")"
# Another disk in the drive.
dd if="$WORK/d2.img" of="$LOOP" bs=64k conv=fsync status=none
status=0
wait "$batch" || status=$?
[[ $status == 0 ]] || fail "exit status $status: $(cat "$WORK/out" "$WORK/err")"
grep -q "disk 2 00000000006 ok" "$WORK/out" || fail "second disk not given the next number: $(cat "$WORK/out" "$WORK/err")"
[[ "$(mlabel -i "$LOOP" -s :: 2>/dev/null | tr -d ' ')" == "Volumelabelis00000000006" ]] ||
  fail "second disk carries $(mlabel -i "$LOOP" -s :: 2>/dev/null)"
e2e_expect_stored 00000000007

# The same stop, but a new disk goes in instead of the one labeled: the
# record's last write tells the number is taken.
stored 00000000006
mkfs.fat -C -i 10000003 "$WORK/d3.img" 1440 >/dev/null || fail "mkfs.fat"
dd if="$WORK/d3.img" of="$LOOP" bs=64k conv=fsync status=none
batch_run -a "$LOOP" --count 1
batch_expect_status 0
grep -q "LASTVOL.NUM held 00000000006, which the record shows written onto .*; it now holds 00000000007" "$WORK/out" ||
  fail "the taken number not moved on: $(cat "$WORK/out" "$WORK/err")"
grep -q "disk 1 00000000007 ok" "$WORK/out" || fail "new disk not given the next number: $(cat "$WORK/out" "$WORK/err")"
e2e_expect_stored 00000000008
echo "drive batch, a disk put back after a stop before the save: ok"
