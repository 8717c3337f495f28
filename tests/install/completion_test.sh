#!/usr/bin/env bash
# The bash completion of tallywick-count, called as bash calls it: COMP_WORDS,
# COMP_CWORD, COMP_LINE and COMP_POINT set, the function run, COMPREPLY read.
# Usage: completion_test.sh COMPLETION-FILE TALLYWICK-COUNT
set -u
completion=$1
counter=$(realpath "$2")
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a completion bash refuses compopt; note what it was asked instead.
compopt() { options+=("$*"); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch export.txt export.txt.gz notes

# complete LINE: the candidates for LINE (completed at its end), sorted, one
# per line. A LINE ending in a blank completes a new, empty word.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    # bash splits at blanks and apart at COMP_WORDBREAKS, so that --zone=Eu
    # is three words.
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    options=()
    _tallywick_count
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect LINE WANT...: each WANT is among the candidates; !WANT is not.
expect() {
    local line=$1 got want
    shift
    got=$(complete_line "$line")
    for want in "$@"; do
        if [[ $want == '!'* ]]; then
            grep -qxF -e "${want#!}" <<<"$got" && fail "'$line' offers ${want#!}"
        else
            grep -qxF -e "$want" <<<"$got" || fail "'$line' does not offer $want; it offers: $(echo $got)"
        fi
    done
}

# expect_none LINE: nothing is offered.
expect_none() {
    local got
    got=$(complete_line "$1")
    [[ -z $got ]] || fail "'$1' offers $(echo $got)"
}

expect 'tallywick-count --' --days --posts --ids= --per-source --by= --merge --zone= --refresh --timeout= --speed-limit= \
    --speed-time= --help --version -- '!export.txt'
expect 'tallywick-count --z' --zone= '!--days'
expect 'tallywick-count ' export.txt export.txt.gz notes - '!--days'
expect 'tallywick-count exp' export.txt export.txt.gz '!notes' '!-'
expect 'tallywick-count -' - --days --zone=
expect 'tallywick-count --days export.txt ' export.txt notes -
expect 'tallywick-count --days --zone UTC export.txt ' export.txt -
expect 'tallywick-count -- ' export.txt - '!--days'
# Periods after --by; the CSVs to merge are files.
expect 'tallywick-count --days --by ' day week month year '!export.txt'
expect 'tallywick-count --days --by=m' month '!day'
expect 'tallywick-count --days --by month export.txt ' export.txt -
# The list of posts after --ids is a file, and is no operand.
expect 'tallywick-count --days --posts --ids ' export.txt '!-'
expect 'tallywick-count --days --posts --ids=e' export.txt
expect 'tallywick-count --merge a.csv ' export.txt notes -
expect 'tallywick-count -- --' '!--days'
# The day and the previous day are typed as the export writes them.
expect_none 'tallywick-count export.txt '
expect_none 'tallywick-count export.txt "Fri, 06 Apr 2001" '
expect_none 'tallywick-count --zone UTC export.txt '
expect_none 'tallywick-count --version '
expect_none 'tallywick-count --timeout '
expect_none 'tallywick-count --speed-limit '
expect_none 'tallywick-count --speed-time '

# Zones come from the system's zone database, a folder at a time.
expect 'tallywick-count --zone ' Europe/ America/ UTC local '!posix/' '!right/' '!zone.tab' '!Factory' '!posixrules'
expect 'tallywick-count --zone Eur' Europe/
expect 'tallywick-count --zone Europe/Ams' Europe/Amsterdam
expect 'tallywick-count --zone America/Argentina/' America/Argentina/Buenos_Aires
expect 'tallywick-count --zone=Europe/Ams' Europe/Amsterdam
expect 'tallywick-count --zone=' Europe/ local
expect 'tallywick-count --days --zone Europe/Ams' Europe/Amsterdam
expect 'tallywick-count export.txt --zone Europe/Ams' Europe/Amsterdam
expect 'tallywick-count --zone lo' local
expect_none 'tallywick-count --zone Nowhere/'
# A folder is completed to its slash, with no blank after it.
complete_line 'tallywick-count --zone Eur' >/dev/null
[[ ${options[*]-} == *nospace* ]] || fail "'--zone Eur' adds a blank after Europe/"
complete_line 'tallywick-count --zone Europe/Ams' >/dev/null
[[ ${options[*]-} != *nospace* ]] || fail "'--zone Europe/Ams' adds no blank after Europe/Amsterdam"

# The options offered are those of --help ("--zone ZONE" as "--zone=").
help_options=$("$counter" --help | awk '/^  +-/ { print $1 }' | sort)
offered=$(complete_line 'tallywick-count -' | grep -vx -- - | sed 's/=$//')
[[ $help_options == "$offered" ]] || fail "the options offered ($(echo $offered)) are not those of --help ($(echo $help_options))"

# Every zone offered is one the counter takes: those of the top folder and of
# a folder two below it, each asked of the counter.
printf 'Date: Fri, 06 Apr 2001 10:00:00 +0100\n' >export.txt
zones=$(complete_line 'tallywick-count --zone ' | grep -v '/$')
zones+=$'\n'$(complete_line 'tallywick-count --zone America/Indiana/')
for zone in $zones; do
    "$counter" --zone "$zone" export.txt 2001-04-06 >/dev/null 2>&1 || fail "tallywick-count refuses the zone $zone"
done

((failed == 0)) && echo "bash completion checked"
exit $failed
