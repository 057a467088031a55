#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT from outside, in turn, in every place where the
# program waits: the three-second pause, each key loop, the error prompt's
# wait and LABEL.COM's own question. Each time: exit status 128 + the
# signal's number, echo and canonical mode back, LASTVOL.NUM unchanged and
# no child left running.
source "$(dirname "$0")/faults_lib.sh" "$1"

readonly STORED=00000000041
faults_image_with_file A.img 00000000005
faults_image_with_file P.img
chmod a-w "$WORK/P.img"
VOLSTAMP_DRIVE_A="$WORK/A.img"
VOLSTAMP_DRIVE_B="$WORK/missing.img"
printf '\x0b\x00%s' "$STORED" > "$WORK/LASTVOL.NUM"
STORED_HEX=$(faults_hex "$WORK/LASTVOL.NUM")
readonly STORED_HEX

# Brings a freshly started program into the named state.
reach() {
  case $1 in
    pause) e2e_wait_for "Tidy Desk Tools" ;;
    main-menu) e2e_wait_for "MAIN MENU" 10 ;;
    drive-selection)
      reach main-menu
      e2e_keys D
      e2e_wait_for "Press Key Indicating Drive Choice [A] [B]"
      ;;
    labeling-loop)
      reach main-menu
      e2e_keys S
      e2e_wait_for "Continuing Label Sequence With 00000000001"
      ;;
    number-entry)
      reach main-menu
      e2e_keys E
      e2e_wait_for "Enter Number As Regular Numbers (123 or 5678)"
      e2e_type 12
      e2e_wait_for ">12"
      ;;
    retrieval)
      reach main-menu
      e2e_keys G
      e2e_wait_for "Do You Want To Continue Labeling With This Number?"
      ;;
    disk-view)
      reach main-menu
      e2e_choose_drive A
      e2e_keys V
      e2e_wait_for ">00000000005<"
      ;;
    view-drive-prompt)
      reach main-menu
      e2e_keys V
      e2e_wait_for "Please Enter Letter Indicating Drive To View [A] [B]"
      ;;
    terminate-dialog)
      reach main-menu
      e2e_keys Q
      e2e_wait_for "TERMINATE PROGRAM ?"
      ;;
    error-prompt)
      reach main-menu
      e2e_choose_drive B
      e2e_keys V
      e2e_wait_for "Please Insert Disk And Press Enter"
      ;;
    label-question)
      reach main-menu
      e2e_choose_drive A
      e2e_keys S
      e2e_wait_for "Continuing Label Sequence With 00000000001"
      e2e_keys C
      e2e_wait_for "Abort, Retry, Fail?"
      ;;
  esac
}

signals=(TERM HUP INT)
declare -A number=([TERM]=15 [HUP]=1 [INT]=2)
states=(pause main-menu drive-selection labeling-loop number-entry retrieval disk-view view-drive-prompt
  terminate-dialog error-prompt label-question)
for ((i = 0; i < ${#states[@]}; i++)); do
  state=${states[i]} sig=${signals[i % 3]}
  e2e_stop
  [[ $state == label-question ]] && VOLSTAMP_DRIVE_A="$WORK/P.img"
  e2e_start "$VOLSTAMP"
  reach "$state"
  pid=$(e2e_pid)
  children=$(pgrep -P "$pid" || true)
  [[ $state != label-question || -n $children ]] || fail "$state: LABEL.COM is not running"
  kill "-$sig" "$pid"
  status=$(e2e_status)
  [[ "$status" == $((128 + number[$sig])) ]] || fail "$state, SIG$sig: status $status, want $((128 + number[$sig]))"
  e2e_assert_terminal_restored
  [[ $state != pause ]] || ! e2e_shows "MAIN MENU" || fail "pause: the signal came after the pause"
  [[ "$(faults_hex "$WORK/LASTVOL.NUM")" == "$STORED_HEX" ]] || fail "$state, SIG$sig: LASTVOL.NUM changed"
  for child in $children; do
    kill -0 "$child" 2>/dev/null && fail "$state, SIG$sig: child $child still running"
  done
  [[ ! -e "$WORK/TEMPOR.FIL" ]] || fail "$state: TEMPOR.FIL left behind"
  VOLSTAMP_DRIVE_A="$WORK/A.img"
  echo "$state, SIG$sig: status $status"
done
e2e_expect_label "$WORK/P.img" ""
echo "signals in every wait: ok"
