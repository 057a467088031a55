#!/usr/bin/env bash
# A block device that refuses direct reads (O_DIRECT): LABEL.COM still
# writes the label, reads it back through the cache, and says so in its
# cause line and in the record. The refusal is injected into the one open
# that asks for O_DIRECT, found by its place among the opens of a first,
# traced run. Needs root, losetup and strace.
source "$(dirname "$0")/lib.sh" "$1"

LIBEXEC="$BUILD/libexec/volstamp"
LOOP=""
cache_cleanup() {
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  e2e_cleanup
}
trap cache_cleanup EXIT

((EUID == 0)) && command -v losetup >/dev/null && command -v strace >/dev/null ||
  { echo "skipped: needs root, losetup and strace"; exit 77; }
e2e_image floppy.img
LOOP=$(losetup -f --show "$WORK/floppy.img" 2>/dev/null) || { LOOP=""; echo "skipped: no loop device"; exit 77; }

label_traced() {
  (cd "$WORK" && env VOLSTAMP_DRIVE_A="$LOOP" strace -f -o "$WORK/.trace" -e trace=openat "$@" \
    "$LIBEXEC/LABEL.COM" "A:$LABEL" exit) </dev/null >"$WORK/.said" 2>&1
}

LABEL=00000000001 label_traced || fail "the traced write failed: $(cat "$WORK/.said")"
direct=$(grep -m1 -n 'O_DIRECT' "$WORK/.trace" | cut -d: -f1)
[[ -n $direct ]] || fail "no open with O_DIRECT: $(cat "$WORK/.trace")"
[[ -s $WORK/.said ]] && fail "a direct read-back said something: $(cat "$WORK/.said")"

LABEL=00000000002 label_traced -e "inject=openat:error=EINVAL:when=$direct" ||
  fail "LABEL.COM did not write when direct reads were refused: $(cat "$WORK/.said")"
sed -n "${direct}p" "$WORK/.trace" | grep -q 'O_DIRECT.*EINVAL' ||
  fail "the refusal hit another open: $(sed -n "${direct}p" "$WORK/.trace")"
# In the 61 columns LABEL.COM has in the labeling screen: two rows.
tr -d '\r' < "$WORK/.said" | tr '\n' ' ' |
  grep -qF "$LOOP: label written, verified from the cache only (no direct reads)" ||
  fail "no cause line: $(cat "$WORK/.said")"
# The disk carried the first write's label: the record says that too.
tail -1 "$WORK/VOLSTAMP.CSV" | grep -qF '"00000000002","ok (verified from the cache only; over 00000000001 labeled ' ||
  fail "the record: $(tail -1 "$WORK/VOLSTAMP.CSV")"
label=$(mlabel -s -i "$LOOP" :: 2>/dev/null | sed -n 's/^ Volume label is \([^ ]*\).*/\1/p')
[[ $label == 00000000002 ]] || fail "label on $LOOP: $label"
out=$(fsck.fat -n "$LOOP" 2>&1) || fail "fsck.fat -n $LOOP: $out"
echo "cache-only read-back: written, and said so"
