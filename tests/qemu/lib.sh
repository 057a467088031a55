# shellcheck shell=bash
# Helpers for the tests on the Linux kernel's own floppy and USB storage
# drivers: a QEMU guest (TCG) booted from the machine's Debian kernel with
# an initramfs made here from the build's own binaries, busybox, tmux and
# the kernel modules the drives need.
#
# A test writes a guest script (busybox sh, with guest_lib.sh sourced
# first) and boots it with qemu_boot, giving QEMU the drives. The guest
# reports on its serial console:
#   @@host CMD     the host runs CMD on QEMU's monitor ("change floppy0 x.img
#                  raw", "eject floppy0"), then answers on the second serial
#                  port, so the guest goes on once the disk is changed (a
#                  changed disk keeps the last one's read-only mode unless
#                  the command says "read-write" or "read-only");
#   @@ok NAME      a check passed;   @@fail NAME: WHY   a check failed;
#   @@done         the script ran to its end.
# After power-off the test judges the images on the host (mlabel, fsck.fat).
# Usage in a test: source lib.sh "$BUILD_DIR"

set -euo pipefail

BUILD=$(cd "${1:?build directory}" && pwd)
QEMU_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C.UTF-8 LANG=C.UTF-8 MTOOLS_SKIP_CHECK=1

skip() {
  echo "SKIPPED: $*"
  exit 77
}

# The kernel: the newest /boot/vmlinuz-VERSION whose modules are installed.
qemu_kernel_version() {
  local kernel version best=""
  for kernel in /boot/vmlinuz-*; do
    [[ -r $kernel ]] || continue
    version=${kernel#/boot/vmlinuz-}
    [[ -f /lib/modules/$version/modules.dep ]] || continue
    if [[ -z $best ]] || [[ $(printf '%s\n%s\n' "$best" "$version" | sort -V | tail -1) == "$version" ]]; then
      best=$version
    fi
  done
  echo "$best"
}

command -v qemu-system-x86_64 >/dev/null ||
  skip "qemu-system-x86_64 is missing (apt-get install qemu-system-x86)"
KERNEL_VERSION=$(qemu_kernel_version)
[[ -n $KERNEL_VERSION ]] || skip "no kernel with its modules in /boot and /lib/modules (apt-get install linux-image-amd64)"
BUSYBOX=$(command -v busybox) || skip "busybox is missing (apt-get install busybox-static)"
ldd "$BUSYBOX" >/dev/null 2>&1 && skip "$BUSYBOX is not linked statically (apt-get install busybox-static)"
command -v tmux >/dev/null || skip "tmux is missing (apt-get install tmux)"
command -v mlabel >/dev/null && command -v fsck.fat >/dev/null || skip "mtools and dosfstools are missing"
[[ -x $BUILD/test-tools/monitor_command ]] || skip "$BUILD/test-tools/monitor_command is not built"
MODULES=/lib/modules/$KERNEL_VERSION

WORK=$(mktemp -d "${TMPDIR:-/tmp}/volstamp-qemu.XXXXXX")
QEMU_PID=""
qemu_cleanup() {
  [[ -z $QEMU_PID ]] || kill "$QEMU_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap qemu_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The modules NAME... need, dependencies first, each once (modules.dep
# lists a module's dependencies after it, the deepest last).
qemu_modules_in_order() {
  local name path
  declare -A seen=()
  _qemu_add_module() {
    local rel=$1 dep
    [[ -z ${seen[$rel]:-} ]] || return 0
    seen[$rel]=1
    for dep in $(awk -v m="$rel:" '$1 == m { $1 = ""; print }' "$MODULES/modules.dep"); do
      _qemu_add_module "$dep"
    done
    echo "$rel"
  }
  for name in "$@"; do
    path=$(awk -v n="/$name.ko" '{ m = $1; sub(/:$/, "", m); if (substr(m, length(m) - length(n) + 1) == n) { print m; exit } }' \
      "$MODULES/modules.dep")
    [[ -n $path ]] || fail "module $name is not in $MODULES/modules.dep"
    _qemu_add_module "$path"
  done
}

# Copies a program and the shared libraries ldd names into the tree ROOT,
# at the same paths; debugging symbols stripped to keep the guest small.
qemu_add_program() {
  local root=$1 program=$2 into=${3:-$2} lib
  mkdir -p "$root$(dirname "$into")"
  objcopy --strip-debug "$program" "$root$into" 2>/dev/null || cp "$program" "$root$into"
  for lib in $(ldd "$program" 2>/dev/null | grep -o '/[^ ]*'); do
    [[ -e $root$lib ]] && continue
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
}

# The initramfs: busybox, the build's volstamp with its bundled commands
# and mkfloppy at the paths of the build tree, tmux with its terminfo, the
# modules, /init, guest_lib.sh and the test's script as /test.sh.
qemu_initramfs() {
  local script=$1 out=$2 root="$WORK/root" module
  rm -rf "$root"
  mkdir -p "$root"/{bin,proc,sys,dev,tmp,mnt,work,modules,etc}
  cp "$BUSYBOX" "$root/bin/busybox"
  qemu_add_program "$root" "$BUILD/volstamp" /opt/volstamp/volstamp
  qemu_add_program "$root" "$BUILD/mkfloppy" /opt/volstamp/mkfloppy
  for module in "$BUILD"/libexec/volstamp/*; do
    qemu_add_program "$root" "$module" "/opt/volstamp/libexec/volstamp/$(basename "$module")"
  done
  qemu_add_program "$root" "$(command -v tmux)" /bin/tmux
  mkdir -p "$root/usr/share/terminfo/s" "$root/usr/share/terminfo/t"
  cp -L /lib/terminfo/s/screen "$root/usr/share/terminfo/s/" 2>/dev/null ||
    cp -L /usr/share/terminfo/s/screen "$root/usr/share/terminfo/s/"
  # tmux wants a UTF-8 locale.
  mkdir -p "$root/usr/lib/locale"
  cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
  echo "root:x:0:0:root:/work:/bin/sh" > "$root/etc/passwd"
  echo "root:x:0:" > "$root/etc/group"
  : > "$root/modules/order"
  for module in $(qemu_modules_in_order floppy usb-storage xhci-pci sd_mod vfat fat nls_cp437 nls_ascii nls_iso8859-1 nls_utf8); do
    cp "$MODULES/$module" "$root/modules/"
    basename "$module" >> "$root/modules/order"
  done
  cp "$QEMU_DIR/guest_init.sh" "$root/init"
  cp "$QEMU_DIR/guest_lib.sh" "$root/guest_lib.sh"
  cp "$script" "$root/test.sh"
  chmod +x "$root/init"
  (cd "$root" && find . | "$BUSYBOX" cpio -o -H newc 2>/dev/null) > "$out"
}

# qemu_boot NAME SCRIPT [QEMU ARGS...]: boots the guest with the test's
# script and the drives the arguments give; answers the guest's @@host
# lines on the monitor; fails on any @@fail, or when the script does not
# reach its end within QEMU_TIMEOUT seconds (default 90). The console is
# kept in $WORK/NAME.console and printed on failure.
qemu_boot() {
  local name=$1 script=$2 dir line command answer failed=0 done=0 started
  dir="$WORK/$name"
  shift 2
  mkdir -p "$dir"
  qemu_initramfs "$script" "$dir/initramfs.cpio"
  mkfifo "$dir/ack.in" "$dir/ack.out"
  # The guest's answers read from the second serial port are echoed back
  # into ack.out: drain it.
  cat "$dir/ack.out" > /dev/null &
  started=$SECONDS
  coproc QEMU_CO {
    exec timeout -k 5 "${QEMU_TIMEOUT:-90}" qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -display none \
      -no-reboot -kernel "/boot/vmlinuz-$KERNEL_VERSION" -initrd "$dir/initramfs.cpio" \
      -append "console=ttyS0 loglevel=1 panic=-1 rdinit=/init" \
      -serial stdio -serial "pipe:$dir/ack" -monitor "unix:$dir/monitor.sock,server=on,wait=off" "$@" 2>&1
  }
  QEMU_PID=$QEMU_CO_PID
  while IFS= read -r line <&"${QEMU_CO[0]}"; do
    line=${line%$'\r'}
    printf '%s\n' "$line" >> "$dir/console"
    case $line in
      "@@host "*)
        command=${line#@@host }
        answer=$("$BUILD/test-tools/monitor_command" "$dir/monitor.sock" "$command" 2>&1 | tr -d '\r' | tail -n +2) || true
        [[ -z $answer ]] || printf 'monitor: %s\n' "$answer" >> "$dir/console"
        echo ok > "$dir/ack.in"
        ;;
      "@@ok "*) echo "ok   ${line#@@ok }" ;;
      "@@fail "*) echo "FAIL ${line#@@fail }"; failed=1 ;;
      "@@done") done=1 ;;
    esac
  done
  wait "$QEMU_PID" || true
  QEMU_PID=""
  echo "guest $name: $((SECONDS - started)) s"
  if ((failed || !done)); then
    echo "---- console of guest $name ----"
    cat "$dir/console"
    ((done)) || fail "guest $name did not reach the end of its script"
    fail "guest $name: a check failed"
  fi
}

# A blank 1.44 MB FAT12 floppy image made by mkfs.fat, with a serial.
qemu_floppy() {
  local image=$1 serial=${2:-12345678}
  rm -f "$image"
  mkfs.fat -C -i "$serial" "$image" 1440 >/dev/null
}

# The label mlabel reads on IMAGE ("" for none), and that fsck.fat finds
# the image sound.
qemu_label_of() {
  mlabel -i "$1" -s :: | sed -n 's/^ *Volume label is \(.*[^ ]\) *$/\1/p'
}
qemu_judge() {
  local image=$1 want=$2 got
  got=$(qemu_label_of "$image")
  [[ $got == "$want" ]] || fail "$image carries label '$got', expected '$want'"
  fsck.fat -n "$image" >/dev/null 2>&1 || fail "fsck.fat finds $image inconsistent: $(fsck.fat -n "$image" 2>&1)"
}
