# Helpers of the test scripts inside the guest (busybox sh).

# host CMD: QEMU's monitor runs CMD ("change floppy0 disk2.img raw"); returns
# once the host has done it.
host() {
  echo "@@host $*"
  read -r _answer < /dev/ttyS1
}

ok() { echo "@@ok $*"; }
bad() { echo "@@fail $*"; }

# check NAME TEXT FILE: FILE contains TEXT (a fixed string).
check() {
  if grep -qF -- "$2" "$3"; then
    ok "$1"
  else
    bad "$1: no '$2' in:"
    sed 's/^/    | /' "$3"
  fi
}

# check_status NAME WANT GOT
check_status() {
  if [ "$2" = "$3" ]; then ok "$1"; else bad "$1: exit status $3, expected $2"; fi
}

# Waits until the device reports a medium of non-zero size (SECONDS, 10).
wait_for_size() {
  _i=0
  while [ "$_i" -lt "${2:-10}0" ]; do
    [ "$(cat "/sys/block/$1/size" 2>/dev/null || echo 0)" != 0 ] && return 0
    sleep 0.1
    _i=$((_i + 1))
  done
  return 1
}

# The program in an 80x25 tmux pane: screen_start CMD..., screen_keys KEYS,
# screen_wait TEXT [SECONDS], screen_show (the screen as text).
screen_start() {
  tmux -u -f /dev/null new-session -d -s main -x 80 -y 25 -c /work "$*; echo EXIT=\$? > /work/.status; sleep 600"
  tmux set-option -t main remain-on-exit on > /dev/null
}
screen_keys() { tmux send-keys -t main "$@"; }
screen_show() { tmux capture-pane -p -t main; }
# screen_wait NAME TEXT [SECONDS]: reports NAME passed once the screen shows
# TEXT; when it does not within SECONDS (20), reports it failed with the
# screen and ends the script, as every later step would wait in vain.
screen_wait() {
  _i=0
  while [ "$_i" -lt "${3:-20}0" ]; do
    if screen_show | grep -qF -- "$2"; then
      ok "$1"
      return 0
    fi
    sleep 0.1
    _i=$((_i + 1))
  done
  bad "$1: the screen does not show '$2':"
  screen_show | sed 's/^/    | /'
  exit 1
}
# The program's exit status once it has ended ("" after SECONDS, 20).
screen_status() {
  _i=0
  while [ "$_i" -lt "${1:-20}0" ]; do
    if [ -f /work/.status ]; then
      sed 's/EXIT=//' /work/.status
      return 0
    fi
    sleep 0.1
    _i=$((_i + 1))
  done
}
screen_stop() {
  tmux kill-server > /dev/null 2>&1
  rm -f /work/.status
}

# Waits until /sys/block/NAME exists (SECONDS, 15): a USB disk takes a
# moment to be enumerated.
wait_for_device() {
  _i=0
  while [ "$_i" -lt "${2:-15}0" ]; do
    [ -e "/sys/block/$1" ] && return 0
    sleep 0.1
    _i=$((_i + 1))
  done
  bad "no /sys/block/$1 after ${2:-15} s"
  return 1
}

# wait_for_text NAME TEXT FILE [SECONDS]: reports NAME passed once FILE
# holds TEXT; when it does not within SECONDS (20), failed with the file,
# and the script ends.
wait_for_text() {
  _i=0
  while [ "$_i" -lt "${4:-20}0" ]; do
    if grep -qF -- "$2" "$3" 2>/dev/null; then
      ok "$1"
      return 0
    fi
    sleep 0.1
    _i=$((_i + 1))
  done
  bad "$1: no '$2' in $3:"
  sed 's/^/    | /' "$3"
  exit 1
}
