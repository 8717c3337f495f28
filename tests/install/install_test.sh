#!/usr/bin/env bash
# Installs the built tree into a scratch prefix and checks what the system
# needs of it: the programs; a desktop entry that validates and opens files;
# the icon at every size, scalable too; AppStream metainfo that validates, for
# this version; manual pages that render without a warning and name every
# option of their program's --help; and shell completions where bash and zsh
# look for them.
# Usage: install_test.sh BUILD-DIR VERSION
set -u
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}
export QT_QPA_PLATFORM=offscreen

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
for program in tallywick tallywick-count; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
[[ -x $prefix/libexec/tallywick/tallywick-count-news ]] || fail "libexec/tallywick/tallywick-count-news is not installed"
# The installed counter finds the news counter beside it, which tries the server.
refused=$("$prefix/bin/tallywick-count" news://127.0.0.1:1/alt.test 'Fri, 06 Apr 2001' 2>&1)
[[ $refused == "tallywick-count: 127.0.0.1:1: the connection was refused." ]] ||
    fail "the installed counter does not reach the news counter: $refused"

id=io.github.tallywick.Tallywick
entry=$prefix/share/applications/$id.desktop
if [[ -f $entry ]]; then
    desktop-file-validate "$entry" || fail "the desktop entry does not validate"
    grep -qx 'Exec=tallywick %f' "$entry" || fail "the desktop entry does not pass the file it opens"
    grep -q '^MimeType=.*text/plain;' "$entry" || fail "the desktop entry offers no plain text"
    grep -q '^MimeType=.*application/mbox;' "$entry" || fail "the desktop entry offers no mbox"
    # On X11 the desktop finds a window's entry by its WM_CLASS, which Qt
    # takes from the program's name, not from the entry's.
    grep -qx 'StartupWMClass=tallywick' "$entry" || fail "the desktop entry does not name the windows' class"
else
    fail "no desktop entry $id.desktop"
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

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net --strict "$metainfo" >/dev/null ||
        fail "the metainfo does not validate: $(appstreamcli validate --no-net --strict "$metainfo")"
    grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    # The newest release comes first: it must be this version.
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)
    [[ $newest == "<release version=\"$version\"" ]] ||
        fail "the metainfo's newest release is $newest, not version $version"
else
    fail "no metainfo $id.metainfo.xml"
fi

# check_page PROGRAM: man finds its manual page, which renders without a
# warning, tells lexgrog (and so apropos and whatis) its name, and describes
# under OPTIONS every option that PROGRAM --help lists.
check_page() {
    local program=$1 page=$prefix/share/man/man1/$1.1.gz text warnings options option
    [[ -f $page ]] || {
        fail "no manual page for $program"
        return
    }
    [[ $(man -M "$prefix/share/man" -w "$program" 2>&1) == "$page" ]] ||
        fail "man does not find $program.1 under share/man"
    warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
    [[ -z $warnings ]] || fail "groff warns of $program.1: $warnings"
    [[ $(lexgrog "$page") == *": \"$program - "* ]] || fail "lexgrog reads no name from $program.1: $(lexgrog "$page")"
    text=$(MANWIDTH=80 MANPAGER=cat man -l "$page" 2>&1 >/dev/null)
    [[ -z $text ]] || fail "man -l warns of $program.1: $text"
    text=$(MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null)
    [[ $text == *"$version"* ]] || fail "$program.1 does not name version $version"
    # Under OPTIONS each option heads a paragraph ("-h, --help", "--zone zone,
    # --zone=zone"); in --help, the words that start with - at the head of
    # each indented line that starts with -.
    options=$(awk '/^OPTIONS/ { within = 1; next } /^[^ ]/ { within = 0 } within' <<<"$text")
    for option in $("$prefix/bin/$program" --help |
        awk '/^  +-/ { for (i = 1; i <= NF && $i ~ /^-/; i++) { sub(/,$/, "", $i); print $i } }'); do
        grep -qE -e "^ +(-[^ ]*( [a-z]+)?, )*$option([ ,=]|\$)" <<<"$options" ||
            fail "$program.1 does not describe $option of $program --help under OPTIONS"
    done
}
check_page tallywick-count
check_page tallywick

# The completions, installed as for /usr and for the prefix (a stand-in for
# /usr/local), must land where bash and zsh look for them.
usr=$(mktemp -d)
trap 'rm -rf "$prefix" "$usr"' EXIT
DESTDIR=$usr cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install --prefix /usr"
zsh_folders=$(zsh -fc 'print -l $fpath')
for place in "$usr/usr:/usr/share/zsh/vendor-completions" "$prefix:/usr/local/share/zsh/site-functions"; do
    data=${place%%:*}/share
    # bash-completion loads a command's completion, the first time it is
    # needed, from bash-completion/completions/COMMAND in each data folder.
    loaded=$(XDG_DATA_DIRS=$data bash -c 'source /usr/share/bash-completion/bash_completion &&
        __load_completion tallywick-count && complete -p tallywick-count' 2>&1)
    [[ $loaded == *"-F _tallywick_count tallywick-count"* ]] ||
        fail "bash-completion does not load the completion from $data: $loaded"
    # zsh looks in each folder of its fpath, and compinit takes the command a
    # file completes from its #compdef line.
    zsh_folder=${place#*:}
    grep -qxF -e "$zsh_folder" <<<"$zsh_folders" || fail "zsh does not look in $zsh_folder"
    folder=$data/${zsh_folder#*/share/}
    loaded=$(zsh -fc 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D
        print -r -- $_comps[tallywick-count] ${^fpath}/$_comps[tallywick-count](N[1])' zsh "$folder" 2>&1)
    [[ $loaded == "_tallywick-count $folder/_tallywick-count" ]] ||
        fail "zsh's compinit takes no completion from $folder: $loaded"
done

((failed == 0)) && echo "installed and checked"
exit $failed
