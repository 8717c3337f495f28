# Shared by the set-up scripts: installs missing Debian packages and builds.
# Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TALLYWICK_BUILD_DIR:-$top/build}

# Packages that building and running the programs need. The scripts install
# without recommended packages, so each one CMake looks for is named here.
build_packages=(
    g++ cmake ninja-build
    qt6-base-dev       # Qt Widgets, Concurrent and Test
    libhowardhinnant-date-dev  # time zones, until the compiler's <chrono> has them
    tzdata             # the zone database that counting by a zone reads
    fonts-comic-neue   # the windows' "Comic Sans MS" is drawn in Comic Neue
    zlib1g-dev         # reads gzip exports
    libbz2-dev         # reads bzip2 exports
    liblzma-dev        # reads xz exports
    libzstd-dev        # reads zstd exports
    gzip               # compresses the manual pages, as Debian installs them
)

# What the tests need besides, each for its reason.
test_packages=(
    libgtest-dev       # the core's tests
    time               # GNU time, for peak memory
    python3            # the reference that mail dates are held to
    clang-14 libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes, for the fuzzing
    gzip bzip2 xz-utils zstd     # make the compressed exports the tests read
    desktop-file-utils # desktop-file-validate, for the installed desktop entry
    appstream          # appstreamcli, for the installed metainfo
    man-db             # man and lexgrog, for the installed manual pages
    groff-base         # groff, which warns of faults in a manual page
    bash-completion    # the helpers the bash completion uses, and its loader
    zsh                # drives the zsh completion on a pseudo-terminal
    dpkg-dev file      # cpack -G DEB finds the programs with file, their libraries with dpkg-shlibdeps
)

# Installs those of the named Debian packages that are missing.
need_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [[ ${#missing[@]} == 0 ]] && return 0
    echo "Installing ${missing[*]} ..."
    local sudo=()
    if [[ $(id -u) != 0 ]]; then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "These Debian packages are missing and only root can install them: ${missing[*]}" >&2
            exit 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q </dev/null &&
        "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null || {
        echo "Could not install ${missing[*]}." >&2
        exit 1
    }
}

# Configures and builds a Release tree, desktop program included (whatever an
# older configuration of the tree chose), into $build_dir; extra arguments go to cmake.
build() {
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_DESKTOP=ON "$@" &&
        cmake --build "$build_dir" --parallel "$(nproc)"
}
