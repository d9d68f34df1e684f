#!/usr/bin/env bash
# virn-census's man page: it formats without a warning, and it describes every option --help names.
#
#   bash tests/census_manual_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: census_manual_test.sh BUILD_DIR}" && pwd)
page="$(cd "$(dirname "$0")/.." && pwd)/man/virn-census.1"

fail() {
    echo "census manual: FAILED: $*"
    exit 1
}

if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$warnings"
fi
options=$("$build/virn-census" --help | grep -oE '(^| )--?[a-z]+' | sort -u)
[ -n "$options" ] || fail "--help names no option"
for option in $options; do
    # The page writes each dash as \-.
    grep -qF -- "\\fB${option//-/\\-}\\fR" "$page" || fail "the man page does not describe $option"
done
echo "census manual: $(echo $options | wc -w) options described"
exit 0
