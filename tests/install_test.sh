#!/usr/bin/env bash
# make install into a DESTDIR puts the programs, the man pages, the menu entry and its icon under
# the prefix; make uninstall removes exactly those files and keeps everything else.
#
#   bash tests/install_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: install_test.sh BUILD_DIR}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
dest=$(mktemp -d /tmp/virn-install-XXXXXX)
trap 'rm -rf "$dest"' EXIT

fail() {
    echo "install: FAILED: $*"
    exit 1
}

# -o: the build is done already; only the install steps run.
runMake() { make -s -C "$source" -o build -o deps BUILD="$build" DESTDIR="$dest" PREFIX=/usr/local "$@"; }

mkdir -p "$dest/usr/local/bin"
echo keep >"$dest/usr/local/bin/other-program"
runMake install >"$dest.log" 2>&1 || fail "make install: $(cat "$dest.log")"
rm -f "$dest.log"

prefix=$dest/usr/local
expected="bin/virn bin/virn-render share/man/man1/virn.1 share/man/man1/virn-render.1
share/applications/virn.desktop share/icons/hicolor/128x128/apps/virn.png"
for file in $expected; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
"$prefix/bin/virn" --version | grep -q '^virn [0-9]' || fail "the installed virn does not run"
"$prefix/bin/virn-render" --version | grep -q '^virn-render [0-9]' || fail "the installed virn-render does not run"
grep -qx 'Exec=virn %f' "$prefix/share/applications/virn.desktop" || fail "the menu entry does not start virn"
grep -qx 'Icon=virn' "$prefix/share/applications/virn.desktop" || fail "the menu entry names another icon"
# A PNG of 128 x 128 pixels: the signature, then IHDR's width and height.
header=$(od -An -tx1 -N24 "$prefix/share/icons/hicolor/128x128/apps/virn.png" | tr -d ' \n')
[ "$header" = 89504e470d0a1a0a0000000d494844520000008000000080 ] || fail "the icon is not a 128 x 128 PNG: $header"
if command -v groff >/dev/null 2>&1; then
    for page in virn virn-render; do
        warnings=$(groff -man -ww -z "$prefix/share/man/man1/$page.1" 2>&1)
        [ -z "$warnings" ] || fail "$page.1: $warnings"
    done
fi

runMake uninstall >"$dest.log" 2>&1 || fail "make uninstall: $(cat "$dest.log")"
rm -f "$dest.log"
left=$(cd "$dest" && find . -type f | sort)
[ "$left" = "./usr/local/bin/other-program" ] || fail "after uninstall the files left are: $left"
runMake uninstall >/dev/null 2>&1 && fail "a second uninstall claims to have removed something"
echo "install: installed and removed $(echo $expected | wc -w) files under $dest"
exit 0
