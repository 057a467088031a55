#!/usr/bin/env bash
# A stack's images are the files the folder held when it was read, and
# nothing else: a file with two names is one image; an image replaced by a
# link (to a file outside the folder, to a block device another program
# holds) or by another file is refused as missing, by the batch and by
# LABEL.COM, which opens the image in a process of its own. A swap loop
# racing the writes never gets a byte written outside the folder.
source "$(dirname "$0")/batch_lib.sh" "$1"

LOOP="" HELD="" SWAPPER=""
identity_cleanup() {
  [[ -z $SWAPPER ]] || kill "$SWAPPER" 2>/dev/null || true
  [[ -z $HELD ]] || kill "$HELD" 2>/dev/null || true
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  e2e_cleanup
}
trap identity_cleanup EXIT
for tool in mkfs.fat mlabel minfo; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done
outside_sum() { sha256sum "$WORK/outside.img" | cut -d' ' -f1; }
mkfs.fat -C "$WORK/outside.img" 160 >/dev/null
OUTSIDE_SUM=$(outside_sum)

# Two names of one file: one image, under its first name, the other
# counted as left out; two labels for two disks.
batch_images hard 3
ln "$WORK/hard/disk1.img" "$WORK/hard/disk2b.img"
rm "$WORK/hard/disk2.img" && ln "$WORK/hard/disk3.img" "$WORK/hard/disk2.img"
(cd "$WORK" && "$VOLSTAMP" --drives -a "$WORK/hard") > "$WORK/drives" 2>&1 || fail "--drives: $(cat "$WORK/drives")"
grep -qF "stack of 2 images in $WORK/hard" "$WORK/drives" || fail "two images: $(cat "$WORK/drives")"
grep -qF "left out: 2 other names of images" "$WORK/drives" || fail "the other names: $(cat "$WORK/drives")"
batch_run -a "$WORK/hard"
batch_expect_status 0
diff <(printf '%s\n' "disk1.img 00000000001 ok" "disk2.img 00000000002 ok") <(grep -v '^volstamp:' "$WORK/out") >&2 ||
  fail "batch over two names"
grep -qxF "volstamp: left out: 2 other names of images" "$WORK/out" || fail "the batch's left out: $(cat "$WORK/out")"
[[ "$(e2e_label_of "$WORK/hard/disk2b.img")" == 00000000001 ]] || fail "disk2b.img is disk1.img"
[[ "$(e2e_label_of "$WORK/hard/disk3.img")" == 00000000002 ]] || fail "disk3.img is disk2.img"

# The screens: the image in the drive is replaced by a link after start;
# C runs LABEL.COM, which refuses it, and nothing outside is written.
mkdir "$WORK/stack"
for name in disk1.img disk2.img; do "$MKFLOPPY" "$WORK/stack/$name" 1440 >/dev/null || fail "mkfloppy $name"; done
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"
e2e_start "$VOLSTAMP" -a "$WORK/stack"
e2e_wait_for "MAIN MENU" 10
e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"
mv "$WORK/stack/disk1.img" "$WORK/disk1.kept"
ln -s "$WORK/outside.img" "$WORK/stack/disk1.img"
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
# The cause, its lines joined again.
e2e_screen | tr -s '\n ' '  ' | grep -qF "is no longer the image the folder held (replaced by a link or another file): start volstamp again" ||
  fail "no cause for the replaced image"
# Too long to leave DOS's message a row: the cause takes it; the keys stay.
e2e_expect_at 21 24 "[C] Continue Action"
e2e_keys F
e2e_wait_for "Continuing Label Sequence With 00000000002"
[[ "$(outside_sum)" == "$OUTSIDE_SUM" ]] || fail "LABEL.COM wrote through the link onto outside.img"
e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
e2e_status >/dev/null
grep -qF "\"$WORK/stack/disk1.img\",\"\",\"\",\"00000000001\",\"not found (replaced since the folder was read)" \
  "$WORK/VOLSTAMP.CSV" || fail "record of the refusal: $(cat "$WORK/VOLSTAMP.CSV")"
e2e_stop

# The swap loop: disk1.img is, in turn, the image itself (a second name of
# keep.bin), a link to outside.img and, as root with a loop device, a link
# to a device another program holds exclusively; batch after batch labels
# the folder meanwhile.
mkdir "$WORK/swap"
mkfs.fat -C "$WORK/swap/keep.bin" 160 >/dev/null
ln "$WORK/swap/keep.bin" "$WORK/swap/disk1.img"
if ((EUID == 0)) && command -v losetup >/dev/null && mkfs.fat -C "$WORK/loop.img" 160 >/dev/null &&
  LOOP=$(losetup -f --show "$WORK/loop.img" 2>/dev/null); then
  "$BUILD/test-children/child_hold_exclusive" "$LOOP" > "$WORK/.holder" 2>&1 &
  HELD=$!
  for ((i = 0; i < 100; i++)); do grep -q held "$WORK/.holder" 2>/dev/null && break; sleep 0.05; done
  grep -q held "$WORK/.holder" || fail "the holder did not take $LOOP"
  LOOP_SUM=$(sha256sum "$LOOP" | cut -d' ' -f1)
else
  LOOP=""
  e2e_skip_part "the swap loop's link to a block device: needs root, losetup and a free loop device"
fi
(
  set +e
  cd "$WORK/swap"
  while :; do
    ln -f keep.bin .a && mv -T .a disk1.img
    ln -sfn "$WORK/outside.img" .b && mv -T .b disk1.img
    if [[ -n $LOOP ]]; then ln -sfn "$LOOP" .c && mv -T .c disk1.img; fi
  done
) 2>/dev/null &
SWAPPER=$!
labeled=0 refused=0
for ((try = 0; try < 300; try++)); do
  rm -f "$WORK/LASTVOL.NUM"
  (cd "$WORK" && VOLSTAMP_RECORD= "$VOLSTAMP" --batch -a "$WORK/swap" >"$WORK/out" 2>&1 </dev/null) || true
  if grep -q ' ok$' "$WORK/out"; then labeled=$((labeled + 1)); else refused=$((refused + 1)); fi
done
kill "$SWAPPER" && wait "$SWAPPER" 2>/dev/null || true
SWAPPER=""
[[ "$(outside_sum)" == "$OUTSIDE_SUM" ]] || fail "a label was written through a link onto outside.img"
if [[ -n $LOOP ]]; then
  [[ "$(sha256sum "$LOOP" | cut -d' ' -f1)" == "$LOOP_SUM" ]] || fail "a label was written onto $LOOP"
fi
echo "swap loop: $labeled batches labeled the image, $refused found no image to label"
echo "stack identity: ok"
