#!/usr/bin/env bash
# A command's question never breaks the screen: after 1, 3 and 6 Retries
# the title and every key line stand where they stand, LABEL.COM's question
# keeps to rows 14 to 19 (columns 1 to 61) and VOL's to rows 17 and 18, and
# each is on the screen once. With a mounted drive named by a long link
# (root, losetup, a mountable file system) and a user of a long name
# without permission to a deeply filed image (setpriv, user nobody).
source "$(dirname "$0")/lib.sh" "$1"

LOOP="" MOUNT_POINT="" MOUNTED=""
rows_cleanup() {
  [[ -z $MOUNTED ]] || umount "$MOUNTED" 2>/dev/null || true
  [[ -z $MOUNT_POINT ]] || rmdir "$MOUNT_POINT" 2>/dev/null || true
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  e2e_cleanup
}
trap rows_cleanup EXIT
((EUID == 0)) || e2e_skip "needs root (loop devices, another user)"

TITLE="STEPWISE FLOPPY VOLUME NAME STAMP"
# Row N of the screen, as 80 columns.
row80() { printf '%-80s' "$(e2e_row "$1")"; }
# The screen's rows FROM..TO, columns C1..C2.
cells() { e2e_screen | sed -n "$1,$2p" | cut -c "$3-$4"; }

# Waits until the question is asked again after a Retry: its answered
# form gone, the question there once.
wait_asked_again() {
  local i
  for ((i = 0; i < 100; i++)); do
    if ! e2e_shows "Abort, Retry, Fail?R" && e2e_shows "Abort, Retry, Fail?"; then return 0; fi
    sleep 0.05
  done
  fail "the question was not asked again"
}

# The labeling screen with LABEL.COM's question, after $1 Retries.
expect_labeling_whole() {
  e2e_expect_at 3 24 "$TITLE"
  e2e_expect_at 13 20 "Continuing Label Sequence With 00000000001"
  e2e_expect_at 21 24 "[C] Continue Action"
  e2e_expect_at 22 24 "[R] Return To Main Menu"
  e2e_expect_at 23 24 "[Q] Quit To DOS Operating System"
  [[ "$(e2e_screen | grep -c 'Abort, Retry, Fail?')" == 1 ]] || fail "$1 Retries: the question more than once"
  cells 14 19 1 61 | grep -q '^Abort, Retry, Fail?' || fail "$1 Retries: no question in rows 14 to 19"
  [[ -z "$(cells 14 19 62 80 | tr -d ' \n')" ]] || fail "$1 Retries: LABEL.COM wrote beyond column 61"
  local r
  for r in 20 24; do [[ -z "$(e2e_row $r | tr -d ' ')" ]] || fail "$1 Retries: row $r written"; done
}

# The disk view with VOL's question, after $1 Retries.
expect_view_whole() {
  e2e_expect_at 3 24 "$TITLE"
  e2e_expect_at 5 30 "VIEW LABELS AND FILES"
  [[ "$(e2e_row 6)" == "$(printf '_%.0s' {1..80})" ]] || fail "$1 Retries: the rule of row 6"
  e2e_expect_at 18 1 "Abort, Retry, Fail?"
  e2e_expect_at 19 24 "[S] Select Another Drive"
  e2e_expect_at 20 24 "[V] View Another Disk"
  e2e_expect_at 21 24 "[C] Capture Label Number"
  e2e_expect_at 22 24 "[R] Return To Main Menu"
  e2e_expect_at 23 24 "[Q] Quit To DOS Operating System"
  [[ "$(e2e_screen | grep -c 'Abort, Retry, Fail?')" == 1 ]] || fail "$1 Retries: the question more than once"
}

# Answers R until $1 Retries in all, checking the screen after 1, 3 and 6.
retry_and_check() {
  local check=$1 n
  for n in 1 2 3 4 5 6; do
    e2e_keys R
    wait_asked_again
    case $n in 1 | 3 | 6) "$check" $n ;; esac
  done
}

# Starts the command line given, D A S C: LABEL.COM asks.
start_and_label() {
  e2e_start "$1"
  e2e_wait_for "MAIN MENU" 10
  e2e_choose_drive A
  e2e_keys S
  e2e_wait_for "Continuing Label Sequence With 00000000001"
  e2e_keys C
  e2e_wait_for "Abort, Retry, Fail?"
  expect_labeling_whole 0
}

# A mounted drive named by a long link: the question names the link's
# device whole and says how to unmount it.
e2e_image floppy.img
if command -v losetup >/dev/null && LOOP=$(losetup -f --show "$WORK/floppy.img" 2>/dev/null); then
  MOUNT_POINT=$(mktemp -d /tmp/vsq.XXXX)
  # Where this kernel has no vfat, an ext2 file system on the device.
  if ! mount -t vfat "$LOOP" "$MOUNT_POINT" 2>/dev/null && command -v mkfs.ext2 >/dev/null; then
    mkfs.ext2 -q -F "$LOOP" >/dev/null 2>&1 && mount -t ext2 "$LOOP" "$MOUNT_POINT" 2>/dev/null
  fi
  if mountpoint -q "$MOUNT_POINT"; then
    MOUNTED=$MOUNT_POINT
    mkdir -p "$WORK/dev/disk/by-id"
    LINK="$WORK/dev/disk/by-id/usb-TEAC_USB_Floppy_FD-05PUB_0123456789ABCDEF-0:0"
    ln -s "$LOOP" "$LINK"
    printf '\x0b\x00%s' 00000000001 > "$WORK/LASTVOL.NUM"
    start_and_label "$VOLSTAMP -a '$LINK'"
    cells 14 19 1 61 | tr '\n' ' ' | grep -qF "udisksctl unmount -b $LOOP" || fail "no unmount command"
    cells 14 19 1 61 | grep -qF -e "usb-TEAC_USB_Floppy_FD-05PUB_0123456789ABCDEF-0:0" -e "$LOOP is mounted" ||
      fail "the device is not named"
    retry_and_check expect_labeling_whole
    e2e_keys F
    e2e_wait_for "Continuing Label Sequence With 00000000002"
    e2e_keys Q Q
    [[ "$(e2e_status)" == 0 ]] || fail "exit status"
    e2e_stop
  else
    e2e_skip_part "the mounted drive: no file system could be mounted here"
  fi
else
  LOOP=""
  e2e_skip_part "the mounted drive: no loop device could be set up"
fi

# A user of a long name without permission to a deeply filed image: the
# cause names the user and the image whole, in both screens.
command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || e2e_skip "needs setpriv and the user nobody"
DEEP="$WORK/home/alexandria.librarian/archive/floppies/collection-1987/box-0042"
mkdir -p "$DEEP"
e2e_image home/alexandria.librarian/archive/floppies/collection-1987/box-0042/disk-0042.img
chmod 0600 "$DEEP/disk-0042.img"
chmod 0777 "$WORK"
rm -f "$WORK/LASTVOL.NUM"
printf '\x0b\x00%s' 00000000001 > "$WORK/LASTVOL.NUM"
chmod 0666 "$WORK/LASTVOL.NUM"
AS_NOBODY="setpriv --reuid=nobody --regid=nogroup --clear-groups env USER=alexandria.librarian"
start_and_label "$AS_NOBODY $VOLSTAMP -a '$DEEP/disk-0042.img'"
cells 14 19 1 61 | tr '\n' ' ' | grep -qF "disk-0042.img: permission denied for user alexandria.librarian" ||
  fail "the cause does not name the image and the user"
retry_and_check expect_labeling_whole
e2e_keys F
e2e_wait_for "Continuing Label Sequence With 00000000002"
e2e_keys R
e2e_wait_for "MAIN MENU"
e2e_keys V
# The listing fails first with its own prompt; then VOL asks.
e2e_wait_for "Press Enter"
e2e_press_until Enter e2e_shows "Abort, Retry, Fail?"
expect_view_whole 0
e2e_row 17 | grep -qF "disk-0042.img: permission denied for user alexandria.librarian" ||
  fail "VOL's row does not name the image and the user: $(e2e_row 17)"
retry_and_check expect_view_whole
e2e_keys F
e2e_wait_for ">  NO LABEL <"
e2e_keys Q Q
[[ "$(e2e_status)" == 0 ]] || fail "exit status"
echo "question rows: ok"
