#!/usr/bin/env bash
# volstamp --drives on machines made under VOLSTAMP_SYSTEM_ROOT: what drives
# A and B stand for and why, one line for each floppy drive found (a USB
# floppy drive with a mounted disk, one without a disk, the controller's
# fd0), none for a card reader without a card, a USB stick or a SATA disk;
# then a machine without floppy drives, and the drives named by -a and the
# environment. Exit status 0 each time.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/machine_lib.sh"

drives_report() { VOLSTAMP_SYSTEM_ROOT="$MACHINE" "$VOLSTAMP" --drives "$@"; }

# The report ends with a paragraph on the bundled commands.
expect_report() {
  local got commands="Bundled commands: $BUILD/libexec/volstamp (COMMAND.COM, LABEL.COM)"
  got=$(drives_report "${@:2}") || fail "--drives ${*:2}: exit status $?"
  [[ "$got" == "$1"$'\n\n'"$commands" ]] || fail "--drives ${*:2}:
---- got ----
$got
---- expected ----
$1

$commands"
}

machine_root "$WORK/machine"
machine_disk sda 8:0 500118192 0 "ATA     " "Samsung SSD 870 "
machine_disk sdb 8:16 2880 1 "TEAC    " "FD-05PUB        " 08 04
machine_disk sdc 8:32 0 1 "Y-E DATA" "USB-FDU         " 08 04
machine_disk sdd 8:48 0 1 "Generic-" "SD/MMC          " 08 06
machine_disk sde 8:64 15633408 1 "SanDisk " "Cruzer Blade    " 08 06
machine_controller_floppy fd0 2:0
"$MKFLOPPY" "$MACHINE/dev/sdb" 1440 >/dev/null && mlabel -i "$MACHINE/dev/sdb" ::00000000007
"$MKFLOPPY" "$MACHINE/dev/fd0" 1440 >/dev/null
: > "$MACHINE/dev/sdc"
machine_mount 8:16 '/media/u/MY\040DISK'

unset VOLSTAMP_DRIVE_A VOLSTAMP_DRIVE_B
expect_report "Drive A: /dev/fd0 (found: floppy controller drive)
Drive B: /dev/sdb (found: USB floppy drive TEAC FD-05PUB)

Floppy drives found:
  /dev/fd0  floppy controller drive: 1.44 MB, writable, FAT12, no label
  /dev/sdb  TEAC FD-05PUB (USB): 1.44 MB, writable, FAT12, label 00000000007
            mounted on /media/u/MY DISK
  /dev/sdc  Y-E DATA USB-FDU (USB): no disk, writable

/dev/sdb is mounted: unmount it first (udisksctl unmount -b /dev/sdb)"

# Drive A named on the command line, B by the environment: the rule has
# nothing left to choose, the drives found are listed all the same.
e2e_image mine.img MINE
got=$(VOLSTAMP_DRIVE_B=/dev/sdc drives_report -a "$WORK/mine.img") || fail "--drives -a: exit status $?"
[[ "$(head -2 <<<"$got")" == "Drive A: $WORK/mine.img (-a on the command line)
Drive B: /dev/sdc (VOLSTAMP_DRIVE_B; USB floppy drive Y-E DATA USB-FDU)" ]] || fail "named drives: $got"
grep -qF "  /dev/fd0  floppy controller drive" <<<"$got" || fail "named drives: fd0 not listed: $got"

# A machine with nothing but a card reader without a card: no floppy drive.
machine_root "$WORK/bare"
machine_disk sdb 8:16 0 1 "Generic-" "SD/MMC          " 08 06
expect_report "Drive A: /dev/fd0 (default; it does not exist)
Drive B: /dev/fd1 (default; it does not exist)

No floppy drive found. Plug in a USB floppy drive, or name an image or a
device for drive A: volstamp -a PATH, or VOLSTAMP_DRIVE_A=PATH volstamp."
echo "--drives on made machines: ok"
