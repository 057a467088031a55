#!/usr/bin/env bash
# What `volstamp --drives` says on the kernel's drivers, in every state of a
# floppy controller drive: a disk not opened since boot, no disk after a
# label write was tried, a write-protected disk, another disk after a
# change. Beside it on USB: a removable floppy-size disk, found as drive B
# and labeled through the interpreter, and a 64 MB stick that is not taken.
source "$(dirname "$0")/lib.sh" "$1"

qemu_floppy "$WORK/first.img" 1111aaaa
mlabel -i "$WORK/first.img" ::FIRST
qemu_floppy "$WORK/second.img" 2222bbbb
mlabel -i "$WORK/second.img" ::SECOND
qemu_floppy "$WORK/wp.img" 3333cccc
mlabel -i "$WORK/wp.img" ::WPDISK
qemu_floppy "$WORK/usb.img" 4444dddd
truncate -s 64M "$WORK/stick.img"
mkfs.fat -i 5555eeee -n STICK "$WORK/stick.img" >/dev/null

cat > "$WORK/guest.sh" <<GUEST
wait_for_device sda; wait_for_device sdb
usb=""; stick=""
for dev in sda sdb; do
  if [ "\$(cat /sys/block/\$dev/size)" = 2880 ]; then usb=/dev/\$dev; else stick=/dev/\$dev; fi
done

volstamp --drives > drives.txt
check unopened-disk "/dev/fd0  floppy controller drive: 1.44 MB, writable, FAT12, label FIRST" drives.txt
check usb-found "Drive B: \$usb (found: removable drive QEMU QEMU HARDDISK)" drives.txt
if grep -qF "\$stick" drives.txt; then bad "the 64 MB stick \$stick is taken:"; cat drives.txt; else ok stick-left-out; fi

COMMAND.COM "/C LABEL.COM B:00000000007 exit" < /dev/null > usb.txt 2>&1
check_status usb-labeled 0 \$?
LABEL.COM A:00000000001 exit < /dev/null > label.txt 2>&1
check_status floppy-labeled 0 \$?

host eject floppy0
echo F | LABEL.COM A:00000000002 exit > nodisk.txt 2>&1
check no-disk-write "/dev/fd0: no disk in the drive" nodisk.txt
volstamp --drives > drives.txt
check no-disk "/dev/fd0  floppy controller drive: no disk, writable" drives.txt

host change floppy0 $WORK/wp.img raw read-only
volstamp --drives > drives.txt
check write-protected "/dev/fd0  floppy controller drive: 1.44 MB, write-protected, FAT12, label WPDISK" drives.txt

host change floppy0 $WORK/second.img raw read-write
volstamp --drives > drives.txt
check after-change "/dev/fd0  floppy controller drive: 1.44 MB, writable, FAT12, label SECOND" drives.txt
GUEST

qemu_boot drives "$WORK/guest.sh" -drive "file=$WORK/first.img,if=floppy,format=raw" \
  -device qemu-xhci -drive "if=none,id=usb,file=$WORK/usb.img,format=raw" -device usb-storage,drive=usb,removable=on \
  -drive "if=none,id=stick,file=$WORK/stick.img,format=raw" -device usb-storage,drive=stick,removable=on
qemu_judge "$WORK/first.img" 00000000001
qemu_judge "$WORK/usb.img" 00000000007
qemu_judge "$WORK/stick.img" STICK
qemu_judge "$WORK/wp.img" WPDISK
qemu_judge "$WORK/second.img" SECOND
echo "drives on the kernel's drivers: ok"
