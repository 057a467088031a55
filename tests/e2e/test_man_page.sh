#!/usr/bin/env bash
# The manual page as installed: mandoc -T lint finds nothing in it (not
# even style), man --warnings neither, its sections stand in the order of
# man-pages(7), and its SYNOPSIS says what the usage of --help says.
source "$(dirname "$0")/lib.sh" "$1"
command -v mandoc >/dev/null || e2e_skip "mandoc is not installed (apt-get install mandoc)"
page="$BUILD/volstamp.1"
[[ -f $page ]] || fail "no $page: build the target volstamp_manpage"

lint=$(mandoc -T lint "$page" 2>&1) || true
[[ -z $lint ]] || fail "mandoc -T lint:
$lint"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
  [[ -z $warnings ]] || fail "man --warnings:
$warnings"
fi

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr '\n' ',')
[[ $sections == "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,EXIT STATUS,ENVIRONMENT,FILES,NOTES,BUGS,EXAMPLES,SEE ALSO," ]] ||
  fail "sections: $sections"

rendered=$(mandoc -T ascii "$page" | sed 's/.\x08//g')
synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$rendered" | sed '1d;$d' | sed 's/^ *//; /^$/d')
usage=$("$VOLSTAMP" --help | sed -n '1s/^Usage: //p; 2,/^[^ ]/s/^       \(volstamp .*\)/\1/p')
[[ $synopsis == "$usage" ]] || fail "SYNOPSIS and usage differ:
---- SYNOPSIS ----
$synopsis
---- usage ----
$usage"
echo "manual page: ok"
