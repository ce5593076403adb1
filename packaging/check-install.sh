#!/usr/bin/env bash
# Installs a built tree with `cmake --install` into a fresh DESTDIR (prefix /usr) and
# checks that exactly the binary, the desktop entry and the icon arrived where a Linux
# desktop looks for them, and that they fit together.
#
#   packaging/check-install.sh <build-dir> <scratch-destdir> <version>
set -euo pipefail

build=${1:?usage: check-install.sh <build-dir> <scratch-destdir> <version>}
destdir=${2:?}
source_root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "FAIL: $*"
    exit 1
}

rm -rf "$destdir"
DESTDIR="$destdir" cmake --install "$build" --prefix /usr
root="$destdir/usr"

binary="$root/bin/quorvel"
desktop="$root/share/applications/quorvel.desktop"
icon="$root/share/icons/hicolor/128x128/apps/quorvel.png"

expected=$(printf '%s\n' "$binary" "$desktop" "$icon" | sort)
installed=$(find "$destdir" -type f | sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ from the expected ones:
$installed"

[[ -x "$binary" ]] || fail "$binary is not executable"
[[ $(head -c 4 "$binary" | od -An -c | tr -d ' ') == '177ELF' ]] || fail "$binary is not an ELF file"
if ldd "$binary" | grep -q 'not found'; then
    fail "the installed binary misses libraries: $(ldd "$binary" | grep 'not found')"
fi

cmp -s "$icon" "$source_root/Assets/icon1.png" || fail "the icon is not the idle icon Assets/icon1.png"
# PNG header: width and height are the two big-endian words after "IHDR".
size=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
[[ "$size" == "0 0 0 128 0 0 0 128" ]] || fail "the icon is not 128x128 (header bytes: $size)"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
else
    fail "desktop-file-validate is missing (scripts/install-deps.sh --test installs it)"
fi
grep -qx 'Exec=quorvel' "$desktop" || fail "the desktop entry does not start the installed binary by name"
grep -qx 'Icon=quorvel' "$desktop" || fail "the desktop entry does not name the installed icon"

echo "Installed into $destdir: $(echo "$installed" | sed "s|^$destdir||" | tr '\n' ' ')"
