# Shared by the set-up scripts: installs missing Debian packages and builds.
# Sourced, not run.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TALLYWICK_BUILD_DIR:-$top/build}

# Packages that building and running the programs need.
build_packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev libgl-dev fonts-comic-neue)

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
