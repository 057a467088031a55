#!/usr/bin/env bash
# `volstamp --batch -a /dev/fd0` on the kernel's floppy driver, the disks
# changed by QEMU's monitor: each disk labeled as it is inserted; the first
# disk put back is refused as already labeled; a drive emptied while the
# batch waits; a write-protected disk in the middle keeps its number; the
# batch stops after --count disks, on Ctrl+C (130, the number saved) and on
# q typed at its terminal; then on a USB drive. The images are judged on
# the host.
source "$(dirname "$0")/lib.sh" "$1"

for n in 1 2 3 4 5 6; do qemu_floppy "$WORK/d$n.img" "$n$n$n${n}abcd"; done
qemu_floppy "$WORK/wp.img" 9999cccc
qemu_floppy "$WORK/u1.img" 7777aaaa
qemu_floppy "$WORK/u2.img" 8888bbbb
mlabel -i "$WORK/wp.img" ::KEEPME

cat > "$WORK/guest.sh" <<GUEST
printf '\013\000%s' 00000000001 > LASTVOL.NUM
# --count is for a drive only: a stack's batch runs to its end.
mkfloppy one.img 1440 > /dev/null
volstamp --batch -a one.img --count 2 > usage.txt 2>&1
check_status count-with-a-stack 2 \$?
check count-refused "--count goes only with a batch on a drive" usage.txt
volstamp --batch -a /dev/fd0 --count 3 > batch.txt 2> errors.txt &
batch=\$!
wait_for_text first "disk 1 00000000001 ok" batch.txt 30
host change floppy0 $WORK/d2.img raw read-write
wait_for_text second "disk 2 00000000002 ok" batch.txt 30
host change floppy0 $WORK/d1.img raw read-write
wait_for_text put-back "disk 3 already labeled 00000000001" batch.txt 30
host eject floppy0
sleep 3
host change floppy0 $WORK/wp.img raw read-only
wait_for_text write-protected "disk 4 00000000003 failed: write-protected" batch.txt 30
host change floppy0 $WORK/d3.img raw read-write
wait_for_text third "disk 5 00000000003 ok" batch.txt 30
wait \$batch
check_status count-reached 0 \$?
check summary "volstamp: 3 labeled (00000000001 to 00000000003), 1 already labeled, 1 failed; LASTVOL.NUM holds 00000000004" batch.txt
if [ -s errors.txt ]; then bad "complaints:"; cat errors.txt; else ok no-complaint; fi
check record '"KEEPME","00000000003","write-protected' VOLSTAMP.CSV

# Ctrl+C while it waits for the next disk: 130, the number saved.
host change floppy0 $WORK/d4.img raw read-write
volstamp --batch -a /dev/fd0 > batch.txt 2>&1 &
batch=\$!
wait_for_text fourth "disk 1 00000000004 ok" batch.txt 30
wait_for_text next-asked "insert the next disk" batch.txt
kill -INT \$batch
wait \$batch
check_status interrupted 130 \$?
check interrupted-summary "1 labeled (00000000004); LASTVOL.NUM holds 00000000005; stopped by SIGINT" batch.txt

# On a terminal: the progress line, and q stops it.
host change floppy0 $WORK/d5.img raw read-write
screen_start volstamp --batch -a /dev/fd0
screen_wait fifth "disk 1 00000000005 ok" 30
screen_wait q-offered "insert the next disk (q stops)"
screen_keys q
check_status quit 0 "\$(screen_status)"
screen_stop
host change floppy0 $WORK/d6.img raw read-write

# A USB drive: the medium changed under the SCSI disk driver.
wait_for_device sda
volstamp --batch -a /dev/sda --count 2 > batch.txt 2>&1 &
batch=\$!
wait_for_text usb-first "disk 1 00000000006 ok" batch.txt 30
host change usb $WORK/u2.img raw read-write
wait_for_text usb-second "disk 2 00000000007 ok" batch.txt 30
wait \$batch
check_status usb-count-reached 0 \$?
GUEST

qemu_boot batch "$WORK/guest.sh" -drive "file=$WORK/d1.img,if=floppy,format=raw" \
  -device qemu-xhci -drive "if=none,id=usb,file=$WORK/u1.img,format=raw" -device usb-storage,drive=usb,removable=on
for n in 1 2 3 4 5; do qemu_judge "$WORK/d$n.img" "0000000000$n"; done
qemu_judge "$WORK/d6.img" ""
qemu_judge "$WORK/u1.img" 00000000006
qemu_judge "$WORK/u2.img" 00000000007
qemu_judge "$WORK/wp.img" KEEPME
echo "hands-free batch on the floppy driver: ok"
