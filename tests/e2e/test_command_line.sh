#!/usr/bin/env bash
# The command line as GNU tools read it: a usage error is one line naming
# the argument and where to look, exit status 2; --help fits 80 columns and
# ends naming the manual page; output that cannot be written (a full disk)
# is an error, exit status 1, and a batch that cannot show what it does
# labels nothing; the bash completion offers the options and, after -a and
# -b, files and floppy devices.
source "$(dirname "$0")/batch_lib.sh" "$1"

# run ARGS...: status, standard output and standard error of volstamp.
run() {
  status=0
  (cd "$WORK" && exec "$VOLSTAMP" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null) || status=$?
}

# Usage errors: one line on standard error, nothing on standard output.
while IFS='|' read -r expected args; do
  read -ra argv <<<"$args"
  run "${argv[@]}"
  [[ $status == 2 ]] || fail "$args: status $status"
  [[ ! -s "$WORK/out" ]] || fail "$args: printed to standard output: $(cat "$WORK/out")"
  [[ $(cat "$WORK/err") == "volstamp: $expected. Try 'volstamp --help'." ]] || fail "$args: $(cat "$WORK/err")"
done <<'CASES'
'--bogus' is not an option|--bogus
unexpected argument 'extra'|extra
unexpected argument 'extra'|-a x.img extra
unexpected argument '-a'|-- -a x.img
'-b' cannot go with --batch|--batch -b x.img
'-b' cannot go with --batch|-b x.img -a y.img --batch
'--drives' cannot go with --batch|--batch --drives
'--drive' is ambiguous: it could be --drive-a, --drive-b or --drives|--drive x.img
'-a' needs a PATH|-a
'--version=1' gives a value to --version, which takes none|--version=1
CASES
# A hostile argument reaches the terminal escaped.
run $'--\e]2;owned\a'
[[ $status == 2 && $(wc -l <"$WORK/err") == 1 ]] || fail "hostile argument: status $status, $(cat -v "$WORK/err")"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$WORK/err" && fail "control bytes reached standard error: $(cat -v "$WORK/err")"
grep -qF "'--\\x1b]2;owned\\x07' is not an option" "$WORK/err" || fail "hostile argument: $(cat "$WORK/err")"

# --help: every line within 80 columns, the last naming the manual page;
# -h, a bundle and a prefix say the same, and what follows is not read.
run --help
[[ $status == 0 && ! -s "$WORK/err" ]] || fail "--help: status $status, $(cat "$WORK/err")"
cp "$WORK/out" "$WORK/help"
wide=$(awk 'length > 80' "$WORK/help")
[[ -z $wide ]] || fail "--help lines wider than 80 columns: $wide"
[[ $(tail -n 1 "$WORK/help") == *"man volstamp"* ]] || fail "--help does not end naming the manual page"
for args in "-h" "-hV" "--he" "--help --bogus" "-a x.img --help"; do
  read -ra argv <<<"$args"
  run "${argv[@]}"
  [[ $status == 0 ]] && cmp -s "$WORK/out" "$WORK/help" || fail "$args: status $status, $(cat "$WORK/out" "$WORK/err")"
done
run --vers
[[ $status == 0 && $(cat "$WORK/out") == "volstamp "[0-9]* ]] || fail "--vers: status $status, $(cat "$WORK/out")"
run -a x.img -- --drives
[[ $status == 2 ]] || fail "an operand after -- was taken as an option"

# Standard output on a full disk: a message and status 1.
batch_images stack 2
for args in "--help" "--version" "--drives" "--check -a stack" "--batch -a stack"; do
  read -ra argv <<<"$args"
  status=0
  (cd "$WORK" && exec "$VOLSTAMP" "${argv[@]}" >/dev/full 2>"$WORK/err" </dev/null) || status=$?
  [[ $status == 1 ]] || fail "$args >/dev/full: status $status"
  grep -q "^volstamp: cannot write to standard output: No space left on device" "$WORK/err" ||
    fail "$args >/dev/full: $(cat "$WORK/err")"
done
# The batch stopped before its first image.
for img in "$WORK"/stack/*.img; do e2e_expect_label "$img" ""; done
grep -q "nothing labeled" "$WORK/err" || fail "batch >/dev/full: $(cat "$WORK/err")"

# The bash completion.
completion=$(cd "$(dirname "$0")/../.." && pwd)/packaging/volstamp.bash-completion
complete_words() {
  # shellcheck disable=SC1090
  (cd "$WORK" && PATH="$BUILD:$PATH" bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _volstamp; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | tr '\n' ' ')
}
[[ $(complete_words volstamp --dr) == "--drive-a --drive-b --drives " ]] || fail "completion --dr: $(complete_words volstamp --dr)"
options=$(complete_words volstamp -)
for option in -a -b -h -V $(grep -o -- '--[a-z][a-z-]*' "$WORK/help" | sort -u); do
  [[ " $options" == *" $option "* ]] || fail "completion lacks $option: $options"
done
[[ $(complete_words volstamp -a stack/disk1) == "stack/disk1.img " ]] || fail "completion -a: $(complete_words volstamp -a stack/disk1)"
[[ $(complete_words volstamp --drive-b = stack/disk2) == "stack/disk2.img " ]] || fail "completion --drive-b="
[[ $(complete_words volstamp -b /dev/nul) == "/dev/null " ]] || fail "completion -b /dev/: $(complete_words volstamp -b /dev/nul)"
echo "command line: ok"
