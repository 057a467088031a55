#!/usr/bin/env bash
# A batch resumes from what the disks carry and the record remembers, never
# from a saved guess: two folders on one counter, a folder renamed, moved or
# tidied (its images renamed), images added before and after the labeled
# ones, a failed image that can be labeled now, copies of one blank image.
# Each rerun labels exactly the images not labeled yet, overwrites nothing,
# and gives no number to two disks. With the record off there is no memory.
source "$(dirname "$0")/batch_lib.sh" "$1"

# Makes $WORK/FOLDER/NAME for each name, 160 KB FAT12 with serials counted
# from 20000000 over the whole test, so that no two images share one.
next_serial=$((0x20000000))
images() {
  local folder="$WORK/$1" name
  shift
  mkdir -p "$folder"
  for name in "$@"; do
    mkfs.fat -C -i "$(printf '%08X' "$next_serial")" "$folder/$name" 160 >/dev/null || fail "mkfs.fat $name"
    next_serial=$((next_serial + 1))
  done
}

# The labels of FOLDER's images NAME LABEL ..., each file system clean.
expect_labels() {
  local folder="$WORK/$1"
  shift
  while (($#)); do
    e2e_expect_label "$folder/$1" "$2"
    e2e_expect_clean "$folder/$1"
    shift 2
  done
}

expect_out() { diff <(printf '%s\n' "$@") "$WORK/out" >&2 || fail "batch output differs"; }

# Every label of the images given is on one disk only.
expect_unique() {
  local dupes
  dupes=$(for img in "$@"; do e2e_label_of "$img"; done | grep -v '^$' | sort | uniq -d)
  [[ -z "$dupes" ]] || fail "labels on two disks: $dupes"
}

# Two folders on one counter: X, then Y, then X again with an image added.
images x x1.img x2.img
images y y1.img y2.img
batch_run -a "$WORK/x"
batch_expect_status 0
batch_run -a "$WORK/y"
batch_expect_status 0
expect_labels y y1.img 00000000003 y2.img 00000000004
images x x3.img
batch_run -a "$WORK/x"
batch_expect_status 0
expect_out "volstamp: drive A: 3 images in $WORK/x, 2 already labeled; first label 00000000005 (LASTVOL.NUM)" \
  "x1.img already labeled 00000000001" "x2.img already labeled 00000000002" "x3.img 00000000005 ok" \
  "volstamp: 1 labeled (00000000005), 2 already labeled, 0 failed; LASTVOL.NUM holds 00000000006"
expect_labels x x1.img 00000000001 x2.img 00000000002 x3.img 00000000005
e2e_expect_stored 00000000006

# Renamed and moved, its images renamed (tidied), one added before the
# others in order and one after: only those two are labeled.
mkdir -p "$WORK/archive"
mv "$WORK/x" "$WORK/archive/set1"
for i in 1 2 3; do mv "$WORK/archive/set1/x$i.img" "$WORK/archive/set1/disk-0$i.img"; done
images archive/set1 disk-00.img disk-09.img
cp "$WORK/VOLSTAMP.CSV" "$WORK/record.before"
batch_run -a "$WORK/archive/set1"
batch_expect_status 0
expect_out "volstamp: drive A: 5 images in $WORK/archive/set1, 3 already labeled; first label 00000000006 (LASTVOL.NUM)" \
  "disk-00.img 00000000006 ok" "disk-01.img already labeled 00000000001" "disk-02.img already labeled 00000000002" \
  "disk-03.img already labeled 00000000005" "disk-09.img 00000000007 ok" \
  "volstamp: 2 labeled (00000000006 to 00000000007), 3 already labeled, 0 failed; LASTVOL.NUM holds 00000000008"
expect_labels archive/set1 disk-00.img 00000000006 disk-01.img 00000000001 disk-09.img 00000000007
# Nothing left: the rerun says so and touches nothing, the record included.
cp "$WORK/VOLSTAMP.CSV" "$WORK/record.before"
batch_run -a "$WORK/archive/set1"
batch_expect_status 0
expect_out "volstamp: drive A: all 5 images in $WORK/archive/set1 are already labeled; nothing to do"
cmp -s "$WORK/VOLSTAMP.CSV" "$WORK/record.before" || fail "a rerun with nothing to do changed the record"

# A failed image is labeled once it can be, with the next number; the
# others are passed by.
images f f1.img f2.img f3.img f4.img f5.img f6.img
chmod a-w "$WORK/f/f3.img"
batch_run -a "$WORK/f"
batch_expect_status 1
chmod u+w "$WORK/f/f3.img"
batch_run -a "$WORK/f"
batch_expect_status 0
expect_out "volstamp: drive A: 6 images in $WORK/f, 5 already labeled; first label 00000000013 (LASTVOL.NUM)" \
  "f1.img already labeled 00000000008" "f2.img already labeled 00000000009" "f3.img 00000000013 ok" \
  "f4.img already labeled 00000000010" "f5.img already labeled 00000000011" "f6.img already labeled 00000000012" \
  "volstamp: 1 labeled (00000000013), 5 already labeled, 0 failed; LASTVOL.NUM holds 00000000014"
expect_unique "$WORK"/f/*.img

# Copies of one blank image share its serial: each gets a number of its
# own, and a rerun knows both, though the serial's last line is the other's.
images c c1.img
cp "$WORK/c/c1.img" "$WORK/c/c2.img"
batch_run -a "$WORK/c"
batch_expect_status 0
expect_labels c c1.img 00000000014 c2.img 00000000015
batch_run -a "$WORK/c"
expect_out "volstamp: drive A: all 2 images in $WORK/c are already labeled; nothing to do"

# With the record off there is no memory: every image is labeled again,
# and a warning says why.
VOLSTAMP_RECORD= batch_run -a "$WORK/c"
batch_expect_status 0
expect_labels c c1.img 00000000016 c2.img 00000000017
grep -q "VOLSTAMP_RECORD is set empty" "$WORK/err" || fail "no warning with the record off: $(cat "$WORK/err")"

expect_unique "$WORK"/y/*.img "$WORK"/archive/set1/*.img "$WORK"/f/*.img
echo "batch resume: ok"
