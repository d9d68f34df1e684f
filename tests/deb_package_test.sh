#!/usr/bin/env bash
# The Debian package: named virn_VERSION_ARCH.deb, every file under /usr, the programs stripped
# beside their man pages and the desktop's files, its library dependencies found from the
# programs, and no error from lintian.
#
#   bash tests/deb_package_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: deb_package_test.sh BUILD_DIR}" && pwd)
out=$(mktemp -d /tmp/virn-deb-XXXXXX)
trap 'rm -rf "$out"' EXIT

fail() {
    echo "deb: FAILED: $*"
    exit 1
}

(cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 || fail "cpack: $(cat "$out/cpack.log")"
version=$("$build/virn" --version | sed -n 's/^virn \([0-9.]*\).*/\1/p')
deb=$out/virn_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$out")"

[ "$(dpkg-deb -f "$deb" Package)" = virn ] || fail "the package is not named virn"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the program's $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2 libpng16 libgif7; do
    case $depends in *"$library"*) ;; *) fail "the dependencies lack $library: $depends" ;; esac
done

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
outside=$(echo "$files" | grep -v '^\./usr/')
[ -z "$outside" ] || fail "files outside /usr: $outside"
expected="bin/virn bin/virn-render bin/virn-atlas bin/virn-census share/man/man1/virn.1.gz share/man/man1/virn-render.1.gz
share/applications/virn.desktop share/mime/packages/virn.xml share/thumbnailers/virn.thumbnailer
share/doc/virn/copyright share/doc/virn/changelog.gz share/icons/hicolor/16x16/apps/virn.png
share/icons/hicolor/256x256/apps/virn.png"
for file in $expected; do
    echo "$files" | grep -qx "\./usr/$file" || fail "the package lacks /usr/$file"
done

dpkg-deb -x "$deb" "$out/tree"
for program in virn virn-render virn-atlas virn-census; do
    case $(readelf -S "$out/tree/usr/bin/$program") in
        *.debug_info* | *.symtab*) fail "$program is packaged with its debug information" ;;
    esac
done

if command -v lintian >/dev/null 2>&1; then
    errors=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep '^E:')
    [ -z "$errors" ] || fail "lintian: $errors"
fi
echo "deb: $(basename "$deb") holds $(echo "$files" | grep -vc '/$') files; depends on $depends"
exit 0
