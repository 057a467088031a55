#!/usr/bin/env bash
# Bad images in the middle of a batch: a file that is no FAT disk, an image
# cut short and a write-protected one. Each is reported in words, keeps
# its disk as it was and leaves its number to the next image, so the
# labels of the others run on without a gap; the exit status is 1. A
# record that cannot be written is said once and stops nothing; one that
# cannot be read (a link) stops the batch before its first image.
source "$(dirname "$0")/batch_lib.sh" "$1"

batch_images stack 12
echo "not a disk" > "$WORK/stack/disk4.img"
truncate -s 3000 "$WORK/stack/disk7.img"
mlabel -i "$WORK/stack/disk10.img" ::KEEP || fail "mlabel"
chmod a-w "$WORK/stack/disk10.img"
cp "$WORK/stack/disk10.img" "$WORK/disk10.before"
printf '\x0b\x0000000000500' > "$WORK/LASTVOL.NUM"
# The record is read-only: it tells what is labeled (nothing yet), but no
# line goes into it.
: >"$WORK/VOLSTAMP.CSV"
chmod 0444 "$WORK/VOLSTAMP.CSV"

batch_run -a "$WORK/stack"
batch_expect_status 1
expected_out=(
  "volstamp: drive A: 12 images in $WORK/stack; first label 00000000500 (LASTVOL.NUM)"
  "disk1.img 00000000500 ok" "disk2.img 00000000501 ok" "disk3.img 00000000502 ok"
  "disk4.img 00000000503 failed: not a FAT disk"
  "disk5.img 00000000503 ok" "disk6.img 00000000504 ok"
  "disk7.img 00000000505 failed: not a FAT disk"
  "disk8.img 00000000505 ok" "disk9.img 00000000506 ok"
  "disk10.img 00000000507 failed: write-protected"
  "disk11.img 00000000507 ok" "disk12.img 00000000508 ok"
  "volstamp: 9 labeled (00000000500 to 00000000508), 0 already labeled, 3 failed; LASTVOL.NUM holds 00000000509"
)
diff <(printf '%s\n' "${expected_out[@]}") "$WORK/out" >&2 || fail "batch output"
[[ $(cat "$WORK/err") == "volstamp: record not written: VOLSTAMP.CSV: read-only (its mode has no write bit); the labels go on without it" ]] ||
  fail "standard error: $(cat "$WORK/err")"
[[ ! -s "$WORK/VOLSTAMP.CSV" ]] || fail "the read-only record was written"
e2e_expect_stored 00000000509

n=500
for i in 1 2 3 5 6 8 9 11 12; do
  e2e_expect_label "$WORK/stack/disk$i.img" "$(label_number $n)"
  e2e_expect_clean "$WORK/stack/disk$i.img"
  n=$((n + 1))
done
[[ $(cat "$WORK/stack/disk4.img") == "not a disk" ]] || fail "disk4 was changed"
[[ $(stat -c %s "$WORK/stack/disk7.img") == 3000 ]] || fail "disk7 was changed"
cmp -s "$WORK/stack/disk10.img" "$WORK/disk10.before" || fail "the write-protected disk was changed"

# With a record: the failed images' lines say what went wrong and which
# label they did not get.
rm "$WORK/VOLSTAMP.CSV"
printf '\x0b\x0000000000500' > "$WORK/LASTVOL.NUM"
batch_run -a "$WORK/stack"
batch_expect_status 1
record_lines | sed -n '4p;7p;10p' >"$WORK/failed.lines"
expected=(
  '"A","'"$WORK"'/stack/disk4.img","","","00000000503","not a FAT disk"'
  '"A","'"$WORK"'/stack/disk7.img","","","00000000505","not a FAT disk"'
  "$(record_line "$WORK/stack/disk10.img" '"KEEP"' 00000000507 "write-protected")"
)
diff <(printf '%s\n' "${expected[@]}") "$WORK/failed.lines" >&2 || fail "record lines of the failed images"
[[ $(record_lines | wc -l) == 12 ]] || fail "record: $(record_lines | wc -l) lines"

# The record's name is a link: it is neither read nor written through, and
# without it the labeled images cannot be told, so nothing is labeled.
mv "$WORK/VOLSTAMP.CSV" "$WORK/elsewhere.csv"
cp "$WORK/elsewhere.csv" "$WORK/record.before"
ln -s "$WORK/elsewhere.csv" "$WORK/VOLSTAMP.CSV"
cp "$WORK/stack/disk12.img" "$WORK/disk12.before"
batch_run -a "$WORK/stack"
batch_expect_status 1
[[ ! -s "$WORK/out" ]] || fail "output with a record that cannot be read: $(cat "$WORK/out")"
grep -q "^volstamp: VOLSTAMP.CSV: a symbolic link; the record is never read through a link; nothing labeled" "$WORK/err" ||
  fail "standard error: $(cat "$WORK/err")"
cmp -s "$WORK/elsewhere.csv" "$WORK/record.before" || fail "the record was written through the link"
cmp -s "$WORK/stack/disk12.img" "$WORK/disk12.before" || fail "an image was labeled without the record"
echo "batch failures: ok"
