#!/usr/bin/env bash
# volstamp --check on a folder a batch labeled: every image read without a
# byte written, held against the record and against the others. A label
# changed by another tool, a copy of an image and a blank image each show,
# and make the exit status 1; --csv gives the same table in the record's
# quoting; the record turned off remembers nothing; output that cannot be
# written is an error.
source "$(dirname "$0")/batch_lib.sh" "$1"

check_run() {
  CHECK_STATUS=0
  (cd "$WORK" && exec "$VOLSTAMP" --check "$@" >"$WORK/out" 2>"$WORK/err" </dev/null) || CHECK_STATUS=$?
}
expect_check_status() {
  [[ $CHECK_STATUS == "$1" ]] || fail "--check exit status $CHECK_STATUS, expected $1; output: $(cat "$WORK/out" "$WORK/err")"
}
# The line of image NAME in the plain output, blanks folded.
line_of() { grep "^$1 " "$WORK/out" | tr -s ' '; }

batch_images stack 4
batch_run -a "$WORK/stack"
batch_expect_status 0
time1=$(sed -n 's/^"\([^"]*\)","A","[^"]*disk1.img".*/\1/p' "$WORK/VOLSTAMP.CSV")
time3=$(sed -n 's/^"\([^"]*\)","A","[^"]*disk3.img".*/\1/p' "$WORK/VOLSTAMP.CSV")
[[ -n $time1 && -n $time3 ]] || fail "no record lines: $(cat "$WORK/VOLSTAMP.CSV")"

check_run -a "$WORK/stack"
expect_check_status 0
[[ $(line_of disk1.img) == "disk1.img 00000000001 1000-0001 labeled ok $time1" ]] || fail "disk1: $(line_of disk1.img)"
[[ $(wc -l <"$WORK/out") == 5 ]] || fail "expected 4 lines and a summary: $(cat "$WORK/out")"
[[ $(tail -1 "$WORK/out") == "volstamp: 4 disks checked: 4 labeled ok; every disk carries a label of its own" ]] ||
  fail "summary: $(tail -1 "$WORK/out")"

# What others did since: a new label on disk3, a copy of disk1, a blank disk.
mlabel -i "$WORK/stack/disk3.img" ::00000000009 || fail "mlabel"
cp "$WORK/stack/disk1.img" "$WORK/stack/disk5.img"
mkfs.fat -C -i 20000006 "$WORK/stack/disk6.img" 160 >/dev/null || fail "mkfs.fat"
sums=$(md5sum "$WORK"/stack/*.img)
check_run -a "$WORK/stack"
expect_check_status 1
[[ $(line_of disk1.img) == "disk1.img 00000000001 1000-0001 labeled ok $time1; same label as disk5.img" ]] ||
  fail "disk1 with its copy: $(line_of disk1.img)"
[[ $(line_of disk3.img) == "disk3.img 00000000009 1000-0003 label differs from the one written last (00000000003, $time3)" ]] ||
  fail "disk3: $(line_of disk3.img)"
[[ $(line_of disk5.img) == "disk5.img 00000000001 1000-0001 labeled ok $time1; same label as disk1.img" ]] ||
  fail "disk5: $(line_of disk5.img)"
[[ $(line_of disk6.img) == "disk6.img (no label) 2000-0006 not in the record" ]] || fail "disk6: $(line_of disk6.img)"
[[ $(tail -1 "$WORK/out") == "volstamp: 6 disks checked: 4 labeled ok, 1 not in the record, 1 differs from the label written last, 2 share a label with another, 1 has no label; not in order" ]] ||
  fail "summary: $(tail -1 "$WORK/out")"
[[ "$(md5sum "$WORK"/stack/*.img)" == "$sums" ]] || fail "--check changed an image"

check_run --csv -a "$WORK/stack"
expect_check_status 1
[[ $(head -1 "$WORK/out") == '"name","label","serial","record","same label as"' ]] || fail "CSV header: $(head -1 "$WORK/out")"
[[ $(sed -n 4p "$WORK/out") == "\"disk3.img\",\"00000000009\",\"1000-0003\",\"label differs from the one written last (00000000003, $time3)\",\"\"" ]] ||
  fail "CSV line of disk3: $(sed -n 4p "$WORK/out")"
[[ $(wc -l <"$WORK/out") == 7 ]] || fail "CSV: a header and 6 lines expected: $(cat "$WORK/out")"
grep -q "^volstamp: 6 disks checked" "$WORK/err" || fail "the CSV summary belongs on standard error: $(cat "$WORK/err")"

# One image named alone; the record turned off.
check_run -a "$WORK/stack/disk2.img"
expect_check_status 0
[[ $(head -1 "$WORK/out" | tr -s ' ') == "$WORK/stack/disk2.img 00000000002 1000-0002 labeled ok "* ]] || fail "one image: $(cat "$WORK/out")"
VOLSTAMP_RECORD='' check_run -a "$WORK/stack/disk2.img"
expect_check_status 0
grep -q "record off" "$WORK/out" && grep -q "the record is off (VOLSTAMP_RECORD is set empty)" "$WORK/out" ||
  fail "record off: $(cat "$WORK/out")"

# Standard output that cannot be written.
status=0
(cd "$WORK" && exec "$VOLSTAMP" --check -a "$WORK/stack" >/dev/full 2>"$WORK/err") || status=$?
[[ $status == 1 ]] && grep -q "standard output" "$WORK/err" || fail "--check >/dev/full: status $status, $(cat "$WORK/err")"
# Drive A standing for nothing is a usage error.
check_run -a ''
expect_check_status 2
echo "PASS"
