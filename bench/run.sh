#!/usr/bin/env bash
# Times tallywick-count against cat and ripgrep on made-up exports of SIZE
# bytes (default 1G), CRLF and LF, and prints each command's median time as a
# ratio to `cat FILE > /dev/null` and to `rg --no-mmap -c`, measured in the same
# run with the commands taking turns (bench/paired.py), and its peak memory:
#   - from the page cache, on every core and pinned to one core (taskset);
#   - the three commands (a day; a day and the day before; --days) and the
#     count by a time zone (--zone Europe/Amsterdam);
#   - from the disk: the kernel forgets the file's pages before every run;
#   - the same CRLF export with every post's Date line in the order mail
#     archivers write (Date: Fri Apr  6 10:00:00 2001), against the export as
#     newsreaders write it: the ratio is what reading every date line costs.
# First it checks that tallywick-count, grep and ripgrep count the same.
# Usage: bench/run.sh [--micro] [SIZE]     (SIZE like 1G, 256M; --micro also
#        runs the Google Benchmark micro-benchmarks of the counting loop)
# TALLYWICK_BENCH_DIR says where the exports go (default $TMPDIR/tallywick-bench),
# TALLYWICK_BUILD_DIR where to build (default build-bench), BENCH_ROUNDS how many
# rounds each comparison gets (default 9).
set -euo pipefail

micro=false
if [[ ${1:-} == --micro ]]; then
    micro=true
    shift
fi
size=${1:-1G}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TALLYWICK_BUILD_DIR=${TALLYWICK_BUILD_DIR:-$here/../build-bench}
source "$here/../scripts/common.sh"

need_packages "${build_packages[@]}" libbenchmark-dev ripgrep time python3 util-linux
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_DESKTOP=OFF \
    -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target tallywick-count tallywick-bench
counter=$build_dir/bin/tallywick-count

data=${TALLYWICK_BENCH_DIR:-${TMPDIR:-/tmp}/tallywick-bench}
mkdir -p "$data"
rounds=${BENCH_ROUNDS:-9}
day='Fri, 06 Apr 2001'
previous='Thu, 05 Apr 2001'
# The same counts as regular expressions: a date line's 16 bytes from column 7
# equal the full key, or its 11 bytes from column 7 the short key, a day of the
# month of one digit (after a blank or two, or alone) read as its two; for the
# eleven count with the hour (2 bytes after one more byte) 23 on the previous
# day and anything else (or nothing) on the day. They agree with the program
# as long as no line passes two tests and no line ends in CR alone, which holds
# for these exports.
not23='(.?$|.[^2]|.2$|.2[^3])'
midnight_re="^Date:.(Fri, (06|6| 6) Apr 2001|(06|6) Apr 2001)"
eleven_re="^Date:.(Thu, (05|5| 5) Apr 2001.23|(05|5) Apr 2001.23|Fri, (06|6| 6) Apr 2001$not23|(06|6) Apr 2001$not23)"

export LC_ALL=C

echo "== Machine"
echo "nproc: $(nproc); CPU: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
    "kernel: $(uname -r); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ripgrep $(rg --version | head -n1 | cut -d' ' -f2); $(grep --version | head -n1); $(cat --version | head -n1)"
if awk '{ exit !($1 > 0.5) }' /proc/loadavg; then
    echo "warning: other programs keep the cores busy; the figures will be off" >&2
fi

paired() {
    python3 "$here/paired.py" --rounds "$rounds" --second "$@"
}

for variant in crlf lf; do
    file=$data/export-$size-$variant.txt
    if [[ ! -s $file || $here/make_export.py -nt $file ]]; then
        echo "== Writing $file"
        python3 "$here/make_export.py" "$size" "$variant" "$file.part"
        mv "$file.part" "$file"
    fi
    kib=$(($(stat -c %s "$file") / 1024))
    if ((kib * 2 > $(awk '/MemAvailable/ { print $2 }' /proc/meminfo))); then
        echo "warning: $file may not stay in the page cache" >&2
    fi
    cat "$file" "$file" >/dev/null

    midnight=$("$counter" "$file" "$day")
    eleven=$("$counter" "$file" "$day" "$previous")
    for check in "midnight $midnight $midnight_re" "eleven $eleven $eleven_re"; do
        read -r name ours re <<<"$check"
        from_grep=$(grep -c -E "$re" "$file")
        from_rg=$(rg --no-mmap -c "$re" "$file")
        echo "== $variant, $name count: tallywick-count $ours, grep $from_grep, rg --no-mmap $from_rg"
        if [[ $ours != "$from_grep" || $ours != "$from_rg" ]]; then
            echo "The counts differ." >&2
            exit 1
        fi
    done

    q="'$day'"
    qp="'$previous'"
    for cores in all one; do
        pin=""
        [[ $cores == one ]] && pin="taskset -c 0 "
        echo
        echo "== $variant export, page-cached, $cores core(s): median of $rounds, ratio to cat and to rg --no-mmap"
        paired "cat=${pin}cat $file > /dev/null" \
            "rg --no-mmap -c=${pin}rg --no-mmap -c '$midnight_re' $file" \
            "tallywick-count DAY=${pin}$counter $file $q" \
            "tallywick-count DAY PREVIOUS=${pin}$counter $file $q $qp" \
            "tallywick-count --days=${pin}$counter --days $file 2>/dev/null" \
            "... --zone Europe/Amsterdam=${pin}$counter --zone Europe/Amsterdam $file $q"
    done
done

file=$data/export-$size-crlf.txt
archived=$data/export-$size-crlf-archivers.txt
if [[ ! -s $archived || $here/make_export.py -nt $archived ]]; then
    echo "== Writing $archived"
    python3 "$here/make_export.py" "$size" crlf "$archived.part" archivers
    mv "$archived.part" "$archived"
fi
cat "$archived" "$file" >/dev/null
for args in "$file|$day" "$file|$day|$previous" "--days|$file"; do
    IFS='|' read -r -a mail <<<"$args"
    IFS='|' read -r -a archivers <<<"${args/$file/$archived}"
    if [[ $("$counter" "${mail[@]}" 2>/dev/null) != $("$counter" "${archivers[@]}" 2>/dev/null) ]]; then
        echo "The export in the archivers' order counts otherwise: ${archivers[*]}" >&2
        exit 1
    fi
done
echo
echo "== crlf export with every Date line in the archivers' order: the same counts as in the newsreaders' layout"
for cores in all one; do
    pin=""
    [[ $cores == one ]] && pin="taskset -c 0 "
    echo
    echo "== $cores core(s): median of $rounds, the archivers' order as a ratio to the newsreaders' layout"
    python3 "$here/paired.py" --rounds "$rounds" \
        "DAY, newsreaders=${pin}$counter $file $q" "DAY, archivers=${pin}$counter $archived $q"
    python3 "$here/paired.py" --rounds "$rounds" \
        "days, newsreaders=${pin}$counter --days $file 2>/dev/null" \
        "days, archivers=${pin}$counter --days $archived 2>/dev/null"
done

echo
echo "== crlf export read from the disk (pages dropped before each run): median of $rounds"
python3 "$here/paired.py" --rounds "$rounds" --warmup 0 --drop "$file" \
    "cat=cat $file > /dev/null" "tallywick-count DAY=$counter $file '$day'"
cat "$file" >/dev/null

if $micro; then
    echo
    echo "== Micro-benchmarks"
    "$build_dir/bin/tallywick-bench"
fi
