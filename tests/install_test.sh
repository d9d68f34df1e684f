#!/usr/bin/env bash
# make install into a DESTDIR puts the programs (stripped), the man pages, the menu entry, the file
# types, the thumbnailer and the icons of every size under the prefix; make uninstall removes
# exactly those files and keeps everything else.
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
sizes="16 22 24 32 48 64 128 256"
expected="bin/virn bin/virn-render bin/virn-atlas bin/virn-census share/man/man1/virn.1.gz share/man/man1/virn-render.1.gz
share/applications/virn.desktop share/mime/packages/virn.xml share/thumbnailers/virn.thumbnailer
share/doc/virn/copyright"
for size in $sizes; do expected="$expected share/icons/hicolor/${size}x$size/apps/virn.png"; done
for file in $expected; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
"$prefix/bin/virn" --version | grep -q '^virn [0-9]' || fail "the installed virn does not run"
"$prefix/bin/virn-render" --version | grep -q '^virn-render [0-9]' || fail "the installed virn-render does not run"
for program in virn virn-render virn-atlas virn-census; do
    sections=$(readelf -S "$prefix/bin/$program") || fail "$program is not a program"
    case $sections in *.debug_info* | *.symtab*) fail "$program was installed with its debug information" ;; esac
done

desktop=$prefix/share/applications/virn.desktop
grep -qx 'Exec=virn %f' "$desktop" || fail "the menu entry does not start virn on the file"
grep -qx 'Icon=virn' "$desktop" || fail "the menu entry names another icon"
grep -qx 'MimeType=application/x-virn-history;application/x-virn-pattern;' "$desktop" || fail "the menu entry does not open histories and patterns"
if command -v desktop-file-validate >/dev/null 2>&1; then
    notes=$(desktop-file-validate "$desktop" 2>&1) || fail "the menu entry is not valid: $notes"
    [ -z "$notes" ] || fail "desktop-file-validate notes: $notes"
fi
thumbnailer=$prefix/share/thumbnailers/virn.thumbnailer
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
[ "$exec_line" = 'virn-render --size %s -o %o -- %i' ] || fail "the thumbnailer does not run virn-render --size: $exec_line"
# As a file manager runs it, on histories named like options: each is a file, and gets its picture.
mkdir "$dest/thumbs"
for name in -h '-o x.vrn' --version; do
    printf 'VIRN HIST V1\r\n 800\r\n 600\r\n 19\r\n 1\r\nLR\r\n 1 \r\n 0 \r\n 500 \r\n 400 \r\n 300 \r\n 0 \r\n' >"$dest/thumbs/$name"
    command=${exec_line/\%s/64}
    command=${command/\%o/out.png}
    (cd "$dest/thumbs" && PATH=$prefix/bin:$PATH && eval "${command/\%i/\'$name\'}") >/dev/null 2>&1 ||
        fail "the thumbnailer's command fails on a history named $name"
    [ "$(od -An -tx1 -N4 "$dest/thumbs/out.png" | tr -d ' ')" = 89504e47 ] || fail "no thumbnail of a history named $name"
    [ ! -e "$dest/thumbs/x.vrn" ] || fail "a history named $name was taken for options"
    rm -f "$dest/thumbs/out.png"
done
rm -rf "$dest/thumbs"
grep -qx 'MimeType=application/x-virn-history;' "$thumbnailer" || fail "the thumbnailer does not take histories"
for type in application/x-virn-history application/x-virn-pattern; do
    grep -q "<mime-type type=\"$type\">" "$prefix/share/mime/packages/virn.xml" || fail "the file types lack $type"
done
if command -v update-mime-database >/dev/null 2>&1; then
    # The types as the desktop's own tool reads them, into a copy of the installed tree.
    cp -r "$prefix/share/mime" "$dest/mime"
    update-mime-database "$dest/mime" >"$dest.log" 2>&1 || fail "update-mime-database: $(cat "$dest.log")"
    rm -f "$dest.log"
    grep -q '^application/x-virn-history:\*\.vrn$' "$dest/mime/globs" || fail "*.vrn is not a history by its name"
    grep -q '^application/x-virn-pattern:\*\.ptn$' "$dest/mime/globs" || fail "*.ptn is not a pattern by its name"
    for magic in 'VIRN HIST V1' 'VIRN HIST V2'; do
        grep -a -A2 '^\[[0-9]*:application/x-virn-history\]$' "$dest/mime/magic" | grep -aq "$magic" ||
            fail "a history is not known by its first line $magic"
    done
    grep -a -A1 '^\[[0-9]*:application/x-virn-pattern\]$' "$dest/mime/magic" | grep -aq 'VIRN PATTERN V1' ||
        fail "a pattern is not known by its first line"
    rm -rf "$dest/mime"
fi

# PNGs of N x N pixels: the signature, then IHDR's width and height.
for size in $sizes; do
    header=$(od -An -tx1 -N24 "$prefix/share/icons/hicolor/${size}x$size/apps/virn.png" | tr -d ' \n')
    [ "$header" = "89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "the ${size}x$size icon is not a PNG of that size: $header"
done
if command -v groff >/dev/null 2>&1; then
    for page in virn virn-render; do
        warnings=$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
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
