#!/usr/bin/env bash
# volstamp --batch over a folder of 200 images: every image labeled with
# consecutive numbers from the stored one (a first run: 00000000001), the
# next number in LASTVOL.NUM, one record line per image that says what
# mlabel and minfo read (a hostile old label escaped exactly), and a rerun
# that finds nothing left. A drive A that is no stack and no image is a
# usage error.
source "$(dirname "$0")/batch_lib.sh" "$1"

batch_images stack 200
# An old label no labeling tool writes: a leading '=', a quote, a comma and
# an escape sequence.
mlabel -i "$WORK/stack/disk7.img" ::OLD || fail "mlabel"
e2e_patch_label "$WORK/stack/disk7.img" '=Q"T,\x1b[2J  '
old=$(mlabel -s -i "$WORK/stack/disk7.img" :: | sed 's/^ Volume label is //; s/ *$//')
[[ "$old" == $'=Q"T,\e[2J' ]] || fail "mlabel reads the patched label as '$old'"

batch_run -a "$WORK/stack"
batch_expect_status 0
[[ $(sed -n 1p "$WORK/out") == "volstamp: drive A: 200 images in $WORK/stack; first label 00000000001 (LASTVOL.NUM)" ]] ||
  fail "first line: $(sed -n 1p "$WORK/out")"
[[ $(sed -n 2p "$WORK/out") == "disk1.img 00000000001 ok" ]] || fail "line of disk1: $(sed -n 2p "$WORK/out")"
[[ $(sed -n 201p "$WORK/out") == "disk200.img 00000000200 ok" ]] || fail "line of disk200: $(sed -n 201p "$WORK/out")"
[[ $(sed -n 202p "$WORK/out") == "volstamp: 200 labeled (00000000001 to 00000000200), 0 already labeled, 0 failed; LASTVOL.NUM holds 00000000201" ]] ||
  fail "last line: $(tail -1 "$WORK/out")"
[[ ! -s "$WORK/err" ]] || fail "standard error: $(cat "$WORK/err")"
e2e_expect_stored 00000000201

[[ $(head -1 "$WORK/VOLSTAMP.CSV") == "$RECORD_HEADER" ]] || fail "record header: $(head -1 "$WORK/VOLSTAMP.CSV")"
expected=()
for ((i = 1; i <= 200; i++)); do
  img="$WORK/stack/disk$i.img"
  e2e_expect_label "$img" "$(label_number "$i")"
  ((i % 40 == 7)) && e2e_expect_clean "$img"
  before='""'
  ((i == 7)) && before='"'"'"'=Q""T,\x1B[2J"'
  expected+=("$(record_line "$img" "$before" "$(label_number "$i")" ok)")
done
diff <(printf '%s\n' "${expected[@]}") <(record_lines) >&2 || fail "the record differs from what the disks hold"
# A reader gets the old bytes back: drop one apostrophe, undo "" and \xNN.
field=$(sed -n 8p "$WORK/VOLSTAMP.CSV" | cut -d, -f5-6)
field=${field#\"\'} field=${field%\"} field=${field//\"\"/\"}
[[ "$(printf '%b' "$field")" == "$old" ]] || fail "the record's old label decodes to '$(printf '%b' "$field")'"

# Everything is labeled: a rerun says so and touches nothing.
cp "$WORK/VOLSTAMP.CSV" "$WORK/record.before"
batch_run -a "$WORK/stack"
batch_expect_status 0
[[ $(cat "$WORK/out") == "volstamp: drive A: all 200 images in $WORK/stack are already labeled; nothing to do" ]] ||
  fail "rerun: $(cat "$WORK/out")"
cmp -s "$WORK/VOLSTAMP.CSV" "$WORK/record.before" || fail "the rerun changed the record"
e2e_expect_stored 00000000201

# One image named alone, and VOLSTAMP_RECORD= turns the record off: the
# stored number goes on.
mkfs.fat -C "$WORK/one.img" 160 >/dev/null
VOLSTAMP_RECORD= batch_run -a "$WORK/one.img"
batch_expect_status 0
[[ $(sed -n 2p "$WORK/out") == "$WORK/one.img 00000000201 ok" ]] || fail "one image: $(cat "$WORK/out")"
e2e_expect_label "$WORK/one.img" 00000000201
e2e_expect_stored 00000000202
cmp -s "$WORK/VOLSTAMP.CSV" "$WORK/record.before" || fail "VOLSTAMP_RECORD= still wrote the record"

# Usage errors, each naming what set drive A; nothing is written.
usage() {
  local expected=$1
  shift
  BATCH_STATUS=0
  (cd "$WORK" && env "$@" "$VOLSTAMP" --batch >"$WORK/out" 2>"$WORK/err" </dev/null) || BATCH_STATUS=$?
  batch_expect_status 2
  [[ $(head -1 "$WORK/err") == "$expected" ]] || fail "usage error: $(cat "$WORK/err")"
}
tail_words="a batch labels image files: name a folder of images, or images, with -a or VOLSTAMP_DRIVE_A"
usage "volstamp: VOLSTAMP_DRIVE_A stands for nothing; $tail_words" VOLSTAMP_DRIVE_A=
usage "volstamp: VOLSTAMP_DRIVE_A /dev/null is not an image file; $tail_words" VOLSTAMP_DRIVE_A=/dev/null
usage "volstamp: VOLSTAMP_DRIVE_A $WORK/none.img: No such file or directory; $tail_words" VOLSTAMP_DRIVE_A="$WORK/none.img"
e2e_expect_stored 00000000202
echo "batch run: ok"
