#!/usr/bin/env bash
# Makes the Debian package of the built tree, as `cpack -G DEB` in the build
# folder does, and checks that it holds just what `cmake --install` installs,
# under /usr, and depends on what the programs need: the libraries they link
# and what they use without linking it.
# Usage: package_test.sh BUILD-DIR VERSION
set -u
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack -G DEB: $(cat "$scratch/cpack.log")"
packages=("$scratch"/package/tallywick_*.deb)
[[ ${#packages[@]} == 1 && -f ${packages[0]} ]] || {
    echo "FAIL no single tallywick_*.deb: ${packages[*]}"
    exit 1
}
package=${packages[0]}
[[ ${package##*/} == "tallywick_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "the package is named ${package##*/}"

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
installed=$(cd "$scratch/root" && find usr ! -type d | sort)
packaged=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[[ $installed == "$packaged" ]] ||
    fail "the package does not hold what cmake --install installs: $(diff <(echo "$installed") <(echo "$packaged"))"

depends=$(dpkg-deb --field "$package" Depends)
for needed in tzdata fonts-comic-neue libc6 libstdc++6 libqt6widgets6 libdate-tz3 libisal2 zlib1g libbz2-1.0 liblzma5 \
    libzstd1 libssl3 liburing2 libzip4 libarchive13; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "the package does not depend on $needed: $depends"
done
[[ $(dpkg-deb --field "$package" Version) == "$version" ]] || fail "the package's version is not $version"

((failed == 0)) && echo "packaged and checked"
exit $failed
