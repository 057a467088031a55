#!/usr/bin/env bash
# lintian finds nothing wrong with the package: no error, no warning (the
# overrides the package ships say why they are there).
source "$(dirname "$0")/deb_lib.sh" "$1"
command -v lintian >/dev/null || e2e_skip "lintian is not installed (apt-get install lintian)"

report=$(lintian --fail-on error,warning "$DEB" 2>&1) || fail "lintian:
$report"
tags=$(grep -E '^[EW]: ' <<<"$report" || true)
[[ -z $tags ]] || fail "lintian: $tags"
echo "lintian: clean ($(lintian --version))"
