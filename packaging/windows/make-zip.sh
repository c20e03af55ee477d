#!/usr/bin/env bash
# The Windows release: vexa-update.exe, vexa-update-cli.exe, vexa-sim.exe and README.txt (with Windows line ends)
# in dist/vexa-update-VERSION-windows-x64.zip.
# Usage: make-zip.sh WINDOWS_BIN_DIR DIST_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$2"
dist=$(cd "$2" && pwd)
version=$(sed -n 's/^project(vexa_update VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
[[ -n $version ]] || { echo "make-zip: no version in CMakeLists.txt"; exit 1; }
name="vexa-update-$version-windows-x64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$bin/vexa-update.exe" "$bin/vexa-update-cli.exe" "$bin/vexa-sim.exe" "$stage/$name/"
x86_64-w64-mingw32-strip "$stage/$name/"*.exe
sed 's/$/\r/' "$here/README.txt" >"$stage/$name/README.txt"
rm -f "$dist/$name.zip"
(cd "$stage" && zip -q -X -r "$dist/$name.zip" "$name")
echo "$dist/$name.zip"
