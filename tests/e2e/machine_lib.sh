# shellcheck shell=bash
# A machine's block devices as floppy detection reads them, made under a
# folder that VOLSTAMP_SYSTEM_ROOT then names: ROOT/sys laid out as the
# kernel lays it out (/sys/block links into /sys/devices, the device link up
# to the USB interface), ROOT/proc/self/mountinfo, and ROOT/dev with regular
# files standing for the device nodes. The same layout as the unit tests'
# MachineTree.

# machine_root DIR: an empty machine there (no block devices, no mounts).
machine_root() {
  MACHINE=$1
  MACHINE_HOSTS=2 MACHINE_PORTS=0
  mkdir -p "$MACHINE/sys/block" "$MACHINE/dev" "$MACHINE/proc/self"
  printf '22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n' > "$MACHINE/proc/self/mountinfo"
}

# The block directory of NAME under sys/devices/DEVPATH, with its links.
machine_block_dir() {
  local devpath=$1 name=$2 dir
  dir="$MACHINE/sys/devices/$devpath/block/$name"
  mkdir -p "$dir"
  ln -s "../devices/$devpath/block/$name" "$MACHINE/sys/block/$name"
  ln -s "../../../$(basename "$devpath")" "$dir/device"
  echo "$dir"
}

# machine_disk NAME MAJ:MIN SECTORS REMOVABLE VENDOR MODEL [CLASS SUBCLASS]:
# a SCSI disk, on a USB interface of CLASS and SUBCLASS ("08" "04" is a USB
# floppy drive) or, without them, on a SATA port.
machine_disk() {
  local name=$1 dev=$2 sectors=$3 removable=$4 vendor=$5 model=$6 class=${7:-} subclass=${8:-}
  local host=$((MACHINE_HOSTS++)) scsi devpath dir usb port
  scsi="host$host/target$host:0:0/$host:0:0:0"
  if [[ -z $class ]]; then
    devpath="pci0000:00/0000:00:1f.2/ata$host/$scsi"
  else
    port="1-$((++MACHINE_PORTS))"
    usb="$MACHINE/sys/devices/pci0000:00/0000:00:14.0/usb1/$port"
    mkdir -p "$usb/$port:1.0"
    echo 00 > "$usb/bDeviceClass"
    echo "$class" > "$usb/$port:1.0/bInterfaceClass"
    echo "$subclass" > "$usb/$port:1.0/bInterfaceSubClass"
    devpath="pci0000:00/0000:00:14.0/usb1/$port/$port:1.0/$scsi"
  fi
  dir=$(machine_block_dir "$devpath" "$name")
  echo "$vendor" > "$MACHINE/sys/devices/$devpath/vendor"
  echo "$model" > "$MACHINE/sys/devices/$devpath/model"
  echo "$dev" > "$dir/dev"
  echo "$sectors" > "$dir/size"
  echo "$removable" > "$dir/removable"
  echo 0 > "$dir/ro"
}

# machine_controller_floppy NAME MAJ:MIN: fdN of the floppy controller.
machine_controller_floppy() {
  local dir
  dir=$(machine_block_dir "platform/floppy.${1#fd}" "$1")
  echo "$2" > "$dir/dev"
  echo 2880 > "$dir/size"
  echo 1 > "$dir/removable"
  echo 0 > "$dir/ro"
}

# machine_mount MAJ:MIN MOUNT-POINT (escaped as the kernel writes it).
machine_mount() {
  printf '%d 22 %s / %s rw,nosuid,nodev,relatime shared:300 - vfat /dev/sdx rw\n' \
    $((100 + RANDOM % 100)) "$1" "$2" >> "$MACHINE/proc/self/mountinfo"
}
