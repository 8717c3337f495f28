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
    libisal-dev        # reads gzip exports (ISA-L's inflate, about twice zlib's speed)
    zlib1g-dev         # compression on a news server's connection, and its cache
    libbz2-dev         # reads bzip2 exports
    liblzma-dev        # reads xz exports
    libzstd-dev        # reads zstd exports
    libzip-dev         # finds a zip archive's members (their bytes are unpacked by ISA-L and the above)
    libarchive-dev     # reads a tar archive's headers, a member at a time
    gzip               # compresses the manual pages, as Debian installs them
    libboost-dev       # Boost.Asio: the connection to a news server
    libssl-dev         # OpenSSL: TLS to a news server and its certificate checks
    liburing-dev       # io_uring: a folder's messages opened and read many to a system call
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
    inn2               # a real news server: the tests start its nnrpd on loopback
    openssl            # makes the news tests' certificate authority and server certificate
    slurmctld slurmd slurm-client  # a one-node Slurm on loopback: the test runs the README's job array recipe
    munge              # the authentication of Slurm's daemons and commands; the test starts its own munged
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
    "${sudo[@]}" apt-get update -q </dev/null || {
        echo "Could not install ${missing[*]}." >&2
        exit 1
    }
    # The tests start servers of their own on free ports; a package's own
    # server (inn2's innd on port 119, its mail server, munged, slurmctld and
    # slurmd) must not start, in a chroot least of all, where it would outlive
    # the set-up. Their set-up scripts start them through invoke-rc.d, which
    # asks policy-rc.d; one that a system already has is left as it is.
    local policy=/usr/sbin/policy-rc.d ours=
    if [[ ! -e $policy ]]; then
        printf '#!/bin/sh\n# Written by the set-up of The Tallywick while it installs packages.\nexit 101\n' |
            "${sudo[@]}" tee "$policy" >/dev/null && "${sudo[@]}" chmod 755 "$policy" && ours=1
    fi
    local status=0
    if [[ " ${missing[*]} " == *" inn2 "* ]]; then
        prepare_inn "${sudo[@]}" || status=$?
    fi
    [[ $status == 0 ]] && { "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null ||
        status=$?; }
    [[ -n $ours ]] && "${sudo[@]}" rm -f "$policy"
    if [[ $status != 0 ]]; then
        echo "Could not install ${missing[*]}." >&2
        exit 1
    fi
}

# Debian's inn2 sets itself up with INN's own tools, which need the machine's
# domain: where the host name has none, they stop the package's set-up unless
# inn.conf names one. The tests run INN with an inn.conf of their own, so the
# system's only has to let the package install; it gets the reserved domain
# "invalid". Installs inn2-inews, which holds inn.conf, first. Arguments: the
# command that runs as root, if any.
prepare_inn() {
    local conf=/etc/news/inn.conf
    "$@" apt-get install -y -q --no-install-recommends inn2-inews </dev/null || return
    if [[ $(hostname --fqdn 2>/dev/null) != *.* ]] && ! grep -q '^domain:' "$conf"; then
        echo "The host name has no domain: $conf gets 'domain: invalid' so that inn2 can set itself up."
        printf 'domain: invalid\n' | "$@" tee -a "$conf" >/dev/null
    fi
    # An earlier attempt may have left inn2 half set up.
    if dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q half-configured; then
        "$@" dpkg --configure inn2 </dev/null
    fi
}

# Configures and builds a Release tree, desktop program included (whatever an
# older configuration of the tree chose), into $build_dir; extra arguments go to cmake.
build() {
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_DESKTOP=ON "$@" &&
        cmake --build "$build_dir" --parallel "$(nproc)"
}
