#!/usr/bin/env bash
# Disks that cannot take a label, or only just: a truncated image, garbage
# over the FAT, garbage over the root directory, and a FAT12 root directory
# with no free entry. One run; the drive's link is re-pointed to the next
# disk between labels. A refused write leaves the image byte for byte as it
# was; a label that is written changes nothing but the label.
source "$(dirname "$0")/faults_lib.sh" "$1"

# 1.44 MB FAT12 as mkfloppy lays it out: FATs at sectors 1-18, the root
# directory (224 entries) at sectors 19-32.
readonly BOOT_LABEL_FIRST=43 BOOT_LABEL_LAST=53 ROOT_FIRST=$((19 * 512)) ROOT_END=$((33 * 512))

faults_image_with_file truncated.img
truncate -s 700000 "$WORK/truncated.img"

faults_image_with_file bad-fat.img
cp "$WORK/bad-fat.img" "$WORK/bad-fat.orig"
faults_garbage 4608 11 | faults_damage_sectors "$WORK/bad-fat.img" 1 9

e2e_image erased-root.img
head -c $((14 * 512)) /dev/zero | tr '\0' '\377' | faults_damage_sectors "$WORK/erased-root.img" 19 14

e2e_image garbage-root.img
faults_garbage $((14 * 512)) 7 | faults_damage_sectors "$WORK/garbage-root.img" 19 14

e2e_image full-root.img
mkdir "$WORK/many"
for ((i = 1; i <= 224; i++)); do printf '%d\r\n' "$i" > "$WORK/many/F$i.TXT"; done
mcopy -i "$WORK/full-root.img" "$WORK"/many/* :: || fail "mcopy 224 files"
rm -r "$WORK/many"
e2e_expect_clean "$WORK/full-root.img"

for img in truncated bad-fat erased-root garbage-root full-root; do cp "$WORK/$img.img" "$WORK/$img.before"; done
unchanged() { cmp -s "$WORK/$1.img" "$WORK/$1.before" || fail "$1.img changed: $(cmp "$WORK/$1.img" "$WORK/$1.before")"; }
# Every byte that changed is in the boot sector's label field or in one
# entry of the root directory.
only_label_changed() {
  local offset entry="" e
  while read -r offset; do
    ((offset >= BOOT_LABEL_FIRST && offset <= BOOT_LABEL_LAST)) && continue
    ((offset >= ROOT_FIRST && offset < ROOT_END)) || fail "$1.img: byte $offset changed outside the label"
    e=$((offset / 32))
    [[ -z $entry || $entry == "$e" ]] || fail "$1.img: more than one directory entry changed"
    entry=$e
  done < <(faults_changed_offsets "$WORK/$1.img" "$WORK/$1.before")
  [[ -n $entry ]] || fail "$1.img: no directory entry was written"
}

ln -s truncated.img "$WORK/drive-a"
VOLSTAMP_DRIVE_A="$WORK/drive-a"
e2e_start_at_menu
faults_record_output
e2e_choose_drive A
e2e_keys S
e2e_wait_for "Continuing Label Sequence With 00000000001"

# Truncated: the boot sector names more sectors than the image holds.
e2e_keys C
e2e_wait_for "Abort, Retry, Fail?"
e2e_expect_at 14 1 "$WORK/drive-a holds no FAT file system:"
e2e_expect_at 15 1 "is it formatted?"
e2e_expect_at 16 1 "General failure writing drive A"
e2e_expect_at 17 1 "Abort, Retry, Fail?"
e2e_keys F
e2e_wait_for "Continuing Label Sequence With 00000000002"
unchanged truncated
[[ $(stat -c %s "$WORK/truncated.img") == 700000 ]] || fail "the truncated image grew"

# Garbage over the first FAT: the label needs no FAT on FAT12 and is written.
ln -sfn bad-fat.img "$WORK/drive-a"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000003"
e2e_expect_label "$WORK/bad-fat.img" 00000000002
only_label_changed bad-fat
# With the FAT as it was before the damage, the volume is clean.
dd if="$WORK/bad-fat.orig" of="$WORK/bad-fat.img" bs=512 skip=1 seek=1 count=9 conv=notrunc status=none
e2e_expect_clean "$WORK/bad-fat.img"
e2e_expect_label "$WORK/bad-fat.img" 00000000002

# A root directory of 0xFF bytes (every entry in use): no entry for the
# label. LABEL.COM says so and keeps the message on the screen until a key
# is pressed; then the sequence goes on.
ln -sfn erased-root.img "$WORK/drive-a"
e2e_keys C
e2e_wait_for "Root directory full: no room for the volume label on drive A"
e2e_wait_for "Press any key to continue . . ."
e2e_keys Enter
e2e_wait_for "Continuing Label Sequence With 00000000004"
unchanged erased-root
e2e_expect_label "$WORK/erased-root.img" ""

# Random bytes over the root directory: the label lands in one entry.
ln -sfn garbage-root.img "$WORK/drive-a"
e2e_keys C
e2e_wait_for "Continuing Label Sequence With 00000000005"
only_label_changed garbage-root
e2e_expect_label "$WORK/garbage-root.img" 00000000004

# 224 files fill the root directory of a 1.44 MB disk.
ln -sfn full-root.img "$WORK/drive-a"
: > "$WORK/.output"
e2e_keys C
e2e_wait_for "Root directory full: no room for the volume label on drive A"
e2e_keys Enter
e2e_wait_for "Continuing Label Sequence With 00000000006"
unchanged full-root
e2e_expect_clean "$WORK/full-root.img"
e2e_expect_label "$WORK/full-root.img" ""

# The disk view of the truncated disk: the listing fails with the bad-disk
# prompt, then VOL asks about the same disk.
ln -sfn truncated.img "$WORK/drive-a"
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys V
e2e_wait_for "Bad Disk In Drive A Change And Press Enter"
faults_expect_prompt "Bad Disk In Drive A Change And Press Enter "
faults_press_until_shows Enter "holds no FAT file system: is it formatted?"
e2e_expect_at 17 1 "$WORK/drive-a holds no FAT file system: is it formatted?"
e2e_expect_at 18 1 "Abort, Retry, Fail?"
e2e_expect_at 19 24 "[S] Select Another Drive"
e2e_keys F
e2e_wait_for ">  NO LABEL <"
unchanged truncated

# The disk view of the erased root: no files to list (the unknown-error
# prompt after "A:\"), and no label.
ln -sfn erased-root.img "$WORK/drive-a"
e2e_keys V
e2e_wait_for "UNKNOWN ERROR OCCURANCE CHECK SYSTEM"
faults_expect_prompt "$PROMPT_UNKNOWN"
e2e_expect_at 7 1 'A:\'
faults_press_until_shows Enter ">  NO LABEL <"
unchanged erased-root
[[ ! -e "$WORK/TEMPOR.FIL" ]] || fail "TEMPOR.FIL left behind"

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
faults_expect_farewell
for img in truncated erased-root full-root; do unchanged "$img"; done
echo "damaged images: ok"
