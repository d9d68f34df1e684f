#!/usr/bin/env bash
# Fetches and unpacks Debian's own sources of the C libraries the page compiles to WebAssembly
# (zlib, libpng, giflib, lz4), through apt with a sources list of its own, so that the machine's apt
# set-up is left as it is. apt checks every file against the archive's signed index; dpkg-source
# applies Debian's patches. Usage: library_sources.sh FOLDER; a folder already complete is kept.
set -euo pipefail
folder="$1"
packages=(zlib libpng1.6 giflib lz4)
# "complete" names the set of libraries the folder holds; an older set is fetched again.
[ "$(cat "$folder/complete" 2>/dev/null)" = "${packages[*]}" ] && exit 0
rm -rf "$folder/zlib" "$folder/libpng" "$folder/giflib" "$folder/lz4"
mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache/archives/partial"
folder="$(cd "$folder" && pwd)"
# The archive of the machine's binary packages (its security pool serves no sources here).
cat > "$folder/apt/sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o "Dir::Etc::SourceList=$folder/apt/sources.sources" -o "Dir::Etc::SourceParts=$folder/apt/none"
             -o "Dir::State::Lists=$folder/apt/lists" -o "Dir::Cache=$folder/apt/cache"
             -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq
cd "$folder"
rm -rf unpacked && mkdir unpacked && cd unpacked
apt-get "${apt_options[@]}" source -qq --download-only "${packages[@]}"
for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done
# Stable names for the build: zlib, libpng, giflib, lz4.
mv zlib-*/ ../zlib && mv libpng1.6-*/ ../libpng && mv giflib-*/ ../giflib && mv lz4-*/ ../lz4
cd .. && rm -rf unpacked
echo "${packages[*]}" > complete
