#!/usr/bin/env bash
# A batch killed after the record lines of the last images of its folder and
# before it saved the number after them: LASTVOL.NUM still holds a label an
# image carries (the last image's own, or the first of the last group's).
# The rerun has nothing to label, and moves the number on past every label
# the folder carries, so that a batch of another folder on the same counter
# starts after them instead of giving one to a second disk.
source "$(dirname "$0")/batch_lib.sh" "$1"

e2e_need_strace

# stop_after_last GROUP: three images saved in groups of GROUP, killed at the
# save after the last group; then the rerun, then another folder of two.
stop_after_last() {
  local group=$1 status=0 i
  rm -rf "$WORK/first" "$WORK/second" "$WORK/VOLSTAMP.CSV"
  batch_images first 3
  mkdir -p "$WORK/second"
  for i in 1 2; do
    mkfs.fat -C -i "$(printf '2000000%X' "$i")" "$WORK/second/disk$i.img" 160 >/dev/null || fail "mkfs.fat"
  done
  printf '\x0b\x00%s' 00000000001 >"$WORK/LASTVOL.NUM"
  # LASTVOL.NUM is opened three times before the first image (checked,
  # loaded, saved once), then once after each group.
  { (cd "$WORK" && VOLSTAMP_BATCH_GROUP=$group exec strace -f -o /dev/null -P "$WORK/LASTVOL.NUM" -e trace=openat \
    -e inject=openat:signal=KILL:when=$((3 + 3 / group)) "$VOLSTAMP" --batch -a "$WORK/first" >"$WORK/out" 2>"$WORK/err" </dev/null); } 2>/dev/null ||
    status=$?
  [[ $status == 137 ]] || fail "group $group: the batch was not killed (status $status): $(cat "$WORK/out" "$WORK/err")"
  e2e_expect_label "$WORK/first/disk3.img" 00000000003
  [[ $(record_lines | grep -c '"ok"$') == 3 ]] || fail "group $group: $(record_lines | wc -l) record lines after the kill"
  e2e_expect_stored "$(label_number $((4 - group)))"

  batch_run -a "$WORK/first"
  batch_expect_status 0
  grep -q "already labeled; nothing to do" "$WORK/out" || fail "group $group: rerun: $(cat "$WORK/out")"
  grep -q "LASTVOL.NUM held $(label_number $((4 - group))), which an image of this stack carries; it now holds 00000000004" "$WORK/out" ||
    fail "group $group: the rerun does not say it moved the number on: $(cat "$WORK/out")"
  e2e_expect_stored 00000000004

  batch_run -a "$WORK/second"
  batch_expect_status 0
  e2e_expect_label "$WORK/second/disk1.img" 00000000004
  e2e_expect_label "$WORK/second/disk2.img" 00000000005
  for i in 1 2 3; do e2e_expect_label "$WORK/first/disk$i.img" "$(label_number "$i")"; done
}

stop_after_last 1
stop_after_last 3
echo "batch stopped after its last images: the number moved on"
