# bash completion for tallywick-count                      -*- shell-script -*-

# Zone names as --zone takes them, a folder at a time: the names of the
# system's zone database (every one starts with a capital, unlike its tables
# and its posix/ and right/ copies) but Factory, which names no zone, and local.
_tallywick_count_zones()
{
    local cur=$1 dir=/usr/share/zoneinfo folder entry name
    folder=${cur%"${cur##*/}"}
    [[ -z $folder && local == "$cur"* ]] && COMPREPLY+=(local)
    for entry in "$dir/$folder"[A-Z]*; do
        name=${entry#"$dir/"}
        [[ $name == "$cur"* && $name != Factory ]] || continue
        if [[ -d $entry ]]; then
            COMPREPLY+=("$name/")
        elif [[ -f $entry ]]; then
            COMPREPLY+=("$name")
        fi
    done
    # A folder is completed to its slash, ready for the name inside it.
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace
}

_tallywick_count()
{
    local cur prev words cword split
    _init_completion -s || return

    if $split; then
        case $prev in
            --zone) _tallywick_count_zones "$cur" ;;
            --by) COMPREPLY=($(compgen -W 'day week month year' -- "$cur")) ;;
            --ids) _filedir ;;
        esac
        return
    fi

    local i ended=false days=false operands=0
    for ((i = 1; i < cword; i++)); do
        if $ended; then
            ((operands++))
            continue
        fi
        case ${words[i]} in
            --) ended=true ;;
            --days | --merge) days=true ;;
            --by)
                if ((i == cword - 1)); then
                    COMPREPLY=($(compgen -W 'day week month year' -- "$cur"))
                    return
                fi
                ((i++))
                ;;
            --zone)
                if ((i == cword - 1)); then
                    _tallywick_count_zones "$cur"
                    return
                fi
                ((i++))
                ;;
            --ids)
                if ((i == cword - 1)); then
                    _filedir
                    return
                fi
                ((i++))
                ;;
            --timeout | --speed-limit | --speed-time)
                ((i == cword - 1)) && return
                ((i++))
                ;;
            --help | --version) return ;;
            -?*) ;;
            *) ((operands++)) ;;
        esac
    done

    if ! $ended && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--days --posts --ids= --per-source --by= --merge --zone= --refresh --timeout= --speed-limit=
            --speed-time= --help --version --' -- "$cur"))
        [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
    fi
    # Files (or the CSVs to merge), and - for standard input, where a file
    # goes; DAY and PREVIOUS are typed as the export writes them, so nothing
    # is offered for them.
    if $days || ((operands == 0)); then
        [[ $cur == -?* ]] && ! $ended || _filedir
        [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
    fi
} &&
    complete -F _tallywick_count tallywick-count

# ex: filetype=sh
