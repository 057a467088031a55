#!/usr/bin/env bash
# Links and special files planted as TEMPOR.FIL in the program's folder,
# then the disk view. The interpreter's ">TEMPOR.FIL" replaces a link or a
# second name of a file, never writing through it: the view shows the
# disk's label as always and removes its report after. A FIFO, a device or
# a read-only file is refused at once ("File creation error") and the view
# goes on as after a missing report: its prompts, then NO LABEL (an old
# report that was there is not this disk's). In every
# case what the name stood for is byte for byte unchanged, and nothing waits.
source "$(dirname "$0")/faults_lib.sh" "$1"

faults_image_with_file A.img 00000000041
faults_image_with_file B.img 00000000099
VOLSTAMP_DRIVE_A="$WORK/A.img"
printf '%01000d' 7 > "$WORK/precious.txt"
printf '\x0b\x0000000000001' > "$WORK/LASTVOL.NUM"

LOOP=""
redirection_cleanup() {
  [[ -z $LOOP ]] || losetup -d "$LOOP" 2>/dev/null || true
  faults_cleanup
}
trap redirection_cleanup EXIT

# name, then what it makes of a refused or replaced TEMPOR.FIL.
cases=(
  "link-to-file replaced"
  "link-to-own-image replaced"
  "link-to-pane-terminal replaced"
  "link-to-dev-tty replaced"
  "hard-link replaced"
  "read-only-file refused"
  "read-only-old-report refused"
  "fifo refused"
)
if ((EUID != 0)); then
  e2e_skip_part "the loop device cases: not root"
elif ! LOOP=$(losetup -f --show "$WORK/B.img" 2>/dev/null); then
  LOOP=""
  e2e_skip_part "the loop device cases: losetup unavailable"
else
  cases+=("link-to-loop-device replaced" "loop-device-node refused")
fi

# Plants TEMPOR.FIL for a case; TARGET is what must stay unchanged ("" for
# a terminal or a FIFO, which hold no bytes to compare).
plant() {
  local name="$WORK/TEMPOR.FIL"
  rm -rf "$name"
  TARGET=""
  case $1 in
    link-to-file) ln -s precious.txt "$name" && TARGET="$WORK/precious.txt" ;;
    link-to-own-image) ln -s A.img "$name" && TARGET="$WORK/A.img" ;;
    link-to-pane-terminal) ln -s "$("${TMUX_CMD[@]}" display-message -p -t main '#{pane_tty}')" "$name" ;;
    link-to-dev-tty) ln -s /dev/tty "$name" ;;
    hard-link) ln "$WORK/precious.txt" "$name" && TARGET="$WORK/precious.txt" ;;
    read-only-file) printf 'keep me\r\n' > "$name" && chmod 0444 "$name" && TARGET="$name" ;;
    # A report of the length the view reads, from another disk: no label of this one.
    read-only-old-report)
      printf '\r\n Volume in drive A is 00000000077\r\n' > "$name" && chmod 0444 "$name" && TARGET="$name"
      ;;
    fifo) mkfifo "$name" ;;
    link-to-loop-device) ln -s "$LOOP" "$name" && TARGET="$LOOP" ;;
    loop-device-node)
      mknod "$name" b "$((0x$(stat -c %t "$LOOP")))" "$((0x$(stat -c %T "$LOOP")))" && TARGET="$LOOP"
      ;;
  esac
}
# Answers every error prompt until the screen shows TEXT.
answer_prompts_until() {
  local i
  for ((i = 0; i < 400; i++)); do
    e2e_shows "$1" && return 0
    if e2e_shows "Press Enter"; then e2e_keys Enter; fi
    sleep 0.05
  done
  fail "never shown: $1"
}
digest() { if [[ -n $TARGET ]]; then sha256sum < "$TARGET"; fi; }

e2e_start_at_menu
e2e_choose_drive A
faults_record_output
first=1
for entry in "${cases[@]}"; do
  read -r kase outcome <<<"$entry"
  plant "$kase"
  kind_before=$(stat -c %F "$WORK/TEMPOR.FIL")
  before=$(digest)
  : > "$WORK/.output"
  if ((first)); then e2e_keys V; else e2e_keys A; fi
  first=0
  if [[ $outcome == replaced ]]; then
    e2e_wait_for ">00000000041<"
    [[ ! -e "$WORK/TEMPOR.FIL" && ! -L "$WORK/TEMPOR.FIL" ]] || fail "$kase: the report was not removed"
    grep -qaF "File creation error" "$WORK/.output" && fail "$kase: refused"
  else
    faults_wait_output "File creation error"
    answer_prompts_until ">  NO LABEL <"
    [[ $(stat -c %F "$WORK/TEMPOR.FIL") == "$kind_before" ]] || fail "$kase: TEMPOR.FIL changed kind"
  fi
  grep -qaF "Volume in drive" "$WORK/.output" && fail "$kase: the report reached the terminal"
  [[ "$(digest)" == "$before" ]] || fail "$kase: $TARGET changed"
  compgen -G "$WORK/.TEMPOR.FIL*" >/dev/null && fail "$kase: a scratch file was left: $(ls -A "$WORK")"
  echo "$kase: $outcome"
  e2e_keys S
  e2e_wait_for "Please Enter Letter Indicating Drive To View [A] [B]"
done

e2e_keys Q
e2e_wait_for "TERMINATE PROGRAM ?"
e2e_keys Q
faults_expect_farewell
e2e_assert_terminal_restored
e2e_expect_clean "$WORK/A.img"
[[ -z $LOOP ]] || e2e_expect_clean "$LOOP"
[[ $(wc -c < "$WORK/precious.txt") == 1000 ]] || fail "precious.txt changed size"
echo "planted links and special files: ok"
