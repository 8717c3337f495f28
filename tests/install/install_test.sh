#!/usr/bin/env bash
# Installs the built tree into a scratch prefix and checks what the desktop
# needs of it: the programs, a desktop entry that validates and opens files,
# and the icon at every size, scalable too.
# Usage: install_test.sh BUILD-DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
for program in tallywick tallywick-count; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
entry=$prefix/share/applications/io.github.tallywick.Tallywick.desktop
if [[ -f $entry ]]; then
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
    grep -qx 'Exec=tallywick %f' "$entry" || fail "the desktop entry does not pass the file it opens"
    grep -q '^MimeType=.*text/plain;' "$entry" || fail "the desktop entry offers no plain text"
    grep -q '^MimeType=.*application/mbox;' "$entry" || fail "the desktop entry offers no mbox"
else
    fail "no desktop entry"
fi
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/tallywick.png
    [[ -f $icon ]] || fail "no $size x $size icon"
    # A PNG's width and height stand at bytes 16 to 23.
    side=" 0 0 $((size >> 8)) $((size & 255))"
    [[ -f $icon && $(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ') == "$side$side" ]] ||
        fail "the $size x $size icon is not $size x $size"
done
[[ -f $prefix/share/icons/hicolor/scalable/apps/tallywick.svg ]] || fail "no scalable icon"
((failed == 0)) && echo "installed and checked"
exit $failed
