#!/usr/bin/env bash
# The screens on the kernel's floppy driver (/dev/fd0 of a QEMU guest's
# floppy controller): a disk labeled, the disk changed through the drive
# and the next one labeled; the disk view after a change; the drive emptied
# (the no-disk cause and "Not ready"); a write-protected disk ("Write
# protect error"); a disk mounted in the guest ("Sharing violation" with
# its mount point). The images are judged on the host afterwards.
source "$(dirname "$0")/lib.sh" "$1"

qemu_floppy "$WORK/disk1.img" 1111aaaa
qemu_floppy "$WORK/disk2.img" 2222bbbb
qemu_floppy "$WORK/disk3.img" 3333cccc
qemu_floppy "$WORK/wp.img" 4444dddd
mlabel -i "$WORK/wp.img" ::KEEPME
# The disk view lists files; a disk without any is "file not found".
echo "read me" > "$WORK/README"
mcopy -i "$WORK/disk1.img" "$WORK/README" ::README
mcopy -i "$WORK/disk2.img" "$WORK/README" ::README

cat > "$WORK/guest.sh" <<GUEST
printf '\013\000%s' 00000000001 > LASTVOL.NUM
screen_start volstamp
screen_wait menu "MAIN MENU"
screen_keys D; screen_wait drive-question "Press Key Indicating Drive Choice"
screen_keys A; screen_wait menu-again "MAIN MENU"
screen_keys S; screen_wait labeling "Continuing Label Sequence With 00000000001"
screen_keys C; screen_wait first-label "Continuing Label Sequence With 00000000002"
host change floppy0 $WORK/disk2.img raw
screen_keys C; screen_wait label-after-change "Continuing Label Sequence With 00000000003"

# The disk view, then another disk through the drive.
screen_keys R; screen_wait back-to-menu "MAIN MENU"
screen_keys V; screen_wait view ">00000000002<"
host change floppy0 $WORK/disk1.img raw
screen_keys V; screen_wait view-after-change ">00000000001<"
screen_keys R; screen_wait menu-after-view "MAIN MENU"
screen_keys C; screen_wait labeling-again "Continuing Label Sequence With 00000000003"

# No disk: the cause, then DOS's question; F declines it.
host eject floppy0
screen_keys C; screen_wait not-ready "Not ready writing drive A"
screen_wait no-disk-cause "/dev/fd0: no disk in the drive"
screen_keys F; screen_wait declined "Continuing Label Sequence With"

host change floppy0 $WORK/wp.img raw read-only
screen_keys C; screen_wait write-protect "Write protect error writing drive A"
screen_keys F; screen_wait declined-wp "Continuing Label Sequence With"

host change floppy0 $WORK/disk3.img raw read-write
mkdir -p /mnt/floppy
# The driver fails the first open after a change; mount tries once more.
if mount -t vfat /dev/fd0 /mnt/floppy 2>/dev/null || mount -t vfat /dev/fd0 /mnt/floppy; then
  screen_keys C; screen_wait sharing "Sharing violation writing drive A"
  screen_wait mount-point "/dev/fd0 is mounted on /mnt/floppy"
  screen_keys F; screen_wait declined-mounted "Continuing Label Sequence With"
  umount /mnt/floppy
else
  bad "mount -t vfat /dev/fd0 failed"
fi
screen_keys Q; screen_wait quit-dialog "TERMINATE PROGRAM ?"
screen_keys Q
check_status exit 0 "\$(screen_status)"
GUEST

qemu_boot screens "$WORK/guest.sh" -drive "file=$WORK/disk1.img,if=floppy,format=raw"
qemu_judge "$WORK/disk1.img" 00000000001
qemu_judge "$WORK/disk2.img" 00000000002
qemu_judge "$WORK/wp.img" KEEPME
qemu_judge "$WORK/disk3.img" ""
echo "floppy screens: ok"
