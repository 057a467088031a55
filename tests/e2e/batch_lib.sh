# shellcheck shell=bash
# Helpers for the tests of volstamp --batch, on top of lib.sh: folders of
# small images, a batch run with its output kept, and what the referees
# (mlabel, minfo) read from the images, to hold the record against.
# Usage in a test: source batch_lib.sh "$BUILD_DIR".

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

RECORD_HEADER='"time","drive","path","serial","label before","label written","result"'

# Makes $WORK/FOLDER holding disk1.img .. diskCOUNT.img, 160 KB FAT12 images
# made by mkfs.fat, the serial number of diskN being 10000000 + N (hex).
batch_images() {
  local folder="$WORK/$1" count=$2 i
  mkdir -p "$folder"
  for ((i = 1; i <= count; i++)); do
    mkfs.fat -C -i "$(printf '%08X' $((0x10000000 + i)))" "$folder/disk$i.img" 160 >/dev/null ||
      fail "mkfs.fat $folder/disk$i.img"
  done
}

# Runs volstamp --batch ARGS... in $WORK, standard output into $WORK/out and
# standard error into $WORK/err; its exit status in BATCH_STATUS.
batch_run() {
  BATCH_STATUS=0
  (cd "$WORK" && exec "$VOLSTAMP" --batch "$@" >"$WORK/out" 2>"$WORK/err" </dev/null) || BATCH_STATUS=$?
}

batch_expect_status() {
  [[ $BATCH_STATUS == "$1" ]] || fail "batch exit status $BATCH_STATUS, expected $1; output: $(cat "$WORK/out" "$WORK/err")"
}

# The 11-digit label of number N.
label_number() { printf '%011d' "$1"; }

# The serial number as minfo reads it, written as the record writes it.
batch_serial_of() {
  local hex
  hex=$(minfo -i "$1" :: | sed -n 's/^serial number: *\([0-9A-Fa-f]*\)$/\1/p')
  hex=$(printf '%08X' "0x$hex")
  echo "${hex:0:4}-${hex:4:4}"
}

# The record line of a label write, without its time: FIELDS are the path,
# the label before (already a CSV field), the label written, the result.
record_line() { printf '"A","%s","%s",%s,"%s","%s"' "$1" "$(batch_serial_of "$1")" "$2" "$3" "$4"; }

# The record's lines after the header, each without its time.
record_lines() { tail -n +2 "$WORK/VOLSTAMP.CSV" | sed 's/^"[^"]*",//'; }

e2e_expect_stored() {
  [[ "$(e2e_stored_number)" == "$(printf '\\v\\0%s' "$1")" ]] || fail "LASTVOL.NUM holds $(e2e_stored_number), expected $1"
}
