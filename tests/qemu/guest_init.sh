#!/bin/busybox sh
# /init of the test guest: the file systems a program expects, the drives'
# modules, then the test's script; the machine is powered off at its end.
/bin/busybox --install -s /bin
export PATH=/bin:/opt/volstamp:/opt/volstamp/libexec/volstamp HOME=/work TERM=screen TERMINFO=/usr/share/terminfo
export LC_ALL=C.UTF-8 LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /work
while read -r module; do
  insmod "/modules/$module" || echo "@@fail insmod $module"
done < /modules/order
stty -F /dev/ttyS1 raw -echo
cd /work
sh -c '. /guest_lib.sh; . /test.sh' < /dev/null
echo "@@done"
sync
poweroff -f
