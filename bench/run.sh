#!/usr/bin/env bash
# Times tallywick-count against its floor, cat and ripgrep on made-up exports
# of SIZE bytes (default 1G), CRLF and LF, with the commands taking turns in
# each comparison (bench/paired.py), and prints each median time as a ratio to
# the floor and to `rg -c`, and peak memory:
#   - the floor: tallywick-floor, a program of ours that only reads the file as
#     the counter does (2 threads, pread in 256 KiB blocks), with and without
#     one memchr pass over every byte, and the same from a mapping;
#   - from the page cache, on every core and pinned to one core (taskset):
#     the three commands (a day; a day and the day before; --days) by the
#     search loop this processor runs and, on a processor with AVX-512, by the
#     AVX2 loop too (TALLYWICK_SEARCH_LOOP=avx2 asks for it);
#   - user CPU per GiB of the counts against that of one memchr pass;
#   - the count by a time zone against the plain count;
#   - --posts (each message once, copies by Message-ID) against the plain
#     count, a day and --days;
#   - the same CRLF export with every post's Date line in the order mail
#     archivers write (Date: Fri Apr  6 10:00:00 2001);
#   - from the disk (the kernel forgets the file's pages before every run), at
#     256 MiB and at SIZE, against cat;
#   - compressed copies of a 256 MiB export (BENCH_COMPRESSED_SIZE) against
#     gzip -dc, pigz -dc, xz -dc -T2 (of a file xz -T2 wrote) and zstd -dc;
#     gzip and zstd once more with both commands pinned to one core;
#   - a Maildir of BENCH_FOLDER_MESSAGES (100,000) messages of about 2 KB made
#     by bench/make_folder.py, against `grep -r -c Date:` of it, from the page
#     cache and from the disk (every message's pages dropped before each run;
#     the kernel keeps the folders and inodes), through io_uring and with
#     plain calls (TALLYWICK_IO_URING=0), beside the export of its messages.
# ripgrep's rows are left out when rg is not installed, pigz's without pigz.
# First it checks that tallywick-count, grep and ripgrep count the same, and
# that the folder counts as the export of its messages.
# Usage: bench/run.sh [--micro | --folders] [SIZE]   (SIZE like 1G, 256M;
#        --micro also runs the Google Benchmark micro-benchmarks of the
#        counting loop; --folders times the folder alone)
# TALLYWICK_BENCH_DIR says where the exports go (default $TMPDIR/tallywick-bench),
# TALLYWICK_BUILD_DIR where to build (default build-bench), BENCH_ROUNDS how many
# rounds each comparison gets (default 9).
set -euo pipefail

micro=false
folders_only=false
if [[ ${1:-} == --micro ]]; then
    micro=true
    shift
elif [[ ${1:-} == --folders ]]; then
    folders_only=true
    shift
fi
size=${1:-1G}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TALLYWICK_BUILD_DIR=${TALLYWICK_BUILD_DIR:-$here/../build-bench}
source "$here/../scripts/common.sh"

need_packages "${build_packages[@]}" libbenchmark-dev time python3 util-linux gzip xz-utils zstd
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_DESKTOP=OFF \
    -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target tallywick-count tallywick-count-news tallywick-bench tallywick-floor
counter=$build_dir/bin/tallywick-count
floor=$build_dir/bin/tallywick-floor
has_rg=false
command -v rg >/dev/null && has_rg=true
has_pigz=false
command -v pigz >/dev/null && has_pigz=true
# The search loops to time: the processor's own, and AVX2 where it has better.
loops=(best)
grep -qw avx512bw /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo && loops+=(avx2)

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
# sed reads every line: a reader that quits after the first can make the
# writer fail on a closed pipe.
echo "ripgrep $($has_rg && rg --version | sed -n '1s/^ripgrep \([^ ]*\).*/\1/p' || echo '(none)');" \
    "$(grep --version | sed -n 1p); $(cat --version | sed -n 1p); search loops timed: ${loops[*]}"
if awk '{ exit !($1 > 0.5) }' /proc/loadavg; then
    echo "warning: other programs keep the cores busy; the figures will be off" >&2
fi

paired() {
    python3 "$here/paired.py" --rounds "$rounds" --second "$@"
}

# Writes $data/export-SIZE-VARIANT.txt unless it is there; prints its name.
export_of() {
    local file=$data/export-$1-$2.txt
    if [[ ! -s $file || $here/make_export.py -nt $file ]]; then
        echo "== Writing $file" >&2
        python3 "$here/make_export.py" "$1" "$2" "$file.part"
        mv "$file.part" "$file"
    fi
    echo "$file"
}

# The counter run with a search loop: best, or one TALLYWICK_SEARCH_LOOP names.
counter_with() {
    if [[ $1 == best ]]; then
        echo "$counter"
    else
        echo "env TALLYWICK_SEARCH_LOOP=$1 $counter"
    fi
}

# The folder of messages against grep -r, which opens and reads every file
# as the counter must.
time_folder() {
    local count=${BENCH_FOLDER_MESSAGES:-100000}
    local folder=$data/maildir-$count
    if [[ ! -d $folder || ! -s $folder.txt || $here/make_folder.py -nt $folder.txt ||
        $here/make_export.py -nt $folder.txt ]]; then
        echo "== Writing $folder" >&2
        rm -rf "$folder" "$folder.txt"
        python3 "$here/make_folder.py" "$count" maildir "$folder" "$folder.txt"
    fi
    local args
    for args in "$day" "$day|$previous"; do
        IFS='|' read -r -a days <<<"$args"
        if [[ $("$counter" "$folder" "${days[@]}") != $("$counter" "$folder.txt" "${days[@]}") ||
            $(TALLYWICK_IO_URING=0 "$counter" "$folder" "${days[@]}") != $("$counter" "$folder.txt" "${days[@]}") ]]; then
            echo "The folder counts otherwise than the export of its messages: ${days[*]}" >&2
            exit 1
        fi
    done
    if ! cmp -s <("$counter" --days "$folder" 2>&1) <("$counter" --days "$folder.txt" 2>&1); then
        echo "The folder's days differ from those of the export of its messages" >&2
        exit 1
    fi
    local q="'$day'"
    echo
    echo "== Maildir of $count messages ($(du -sh --apparent-size "$folder" | cut -f1)), page-cached:" \
        "median of $rounds, ratio to grep -r -c and to the count"
    cat "$folder.txt" >/dev/null
    grep -r -c Date: "$folder" >/dev/null
    paired "grep -r -c=grep -r -c Date: $folder" "tallywick-count DIR DAY=$counter $folder $q" \
        "the same, plain calls=env TALLYWICK_IO_URING=0 $counter $folder $q" \
        "--days DIR=$counter --days $folder 2>/dev/null" "its export, one file=$counter $folder.txt $q"
    local cold=$((rounds < 5 ? rounds : 5))
    echo
    echo "== the same Maildir read from the disk (every message's pages dropped before each run): median of $cold"
    python3 "$here/paired.py" --rounds "$cold" --warmup 0 --drop "$folder" --second \
        "grep -r -c=grep -r -c Date: $folder" "tallywick-count DIR DAY=$counter $folder $q" \
        "the same, plain calls=env TALLYWICK_IO_URING=0 $counter $folder $q"
}

if $folders_only; then
    time_folder
    exit 0
fi

for variant in crlf lf; do
    file=$(export_of "$size" "$variant")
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
        from_rg=$from_grep
        $has_rg && from_rg=$(rg --no-mmap -c "$re" "$file")
        echo "== $variant, $name count: tallywick-count $ours, grep $from_grep, rg --no-mmap $from_rg"
        if [[ $ours != "$from_grep" || $ours != "$from_rg" ]]; then
            echo "The counts differ." >&2
            exit 1
        fi
    done

    q="'$day'"
    qp="'$previous'"
    bytes=$(stat -c %s "$file")
    for cores in all one; do
        pin=""
        [[ $cores == one ]] && pin="taskset -c 0 "
        second="cat=${pin}cat $file > /dev/null"
        $has_rg && second="rg -c (mapped)=${pin}rg -c '$midnight_re' $file"
        commands=("floor + pass=${pin}$floor --pass $file" "$second")
        $has_rg && commands+=("rg --no-mmap -c=${pin}rg --no-mmap -c '$midnight_re' $file" \
            "cat=${pin}cat $file > /dev/null")
        commands+=("floor, reading only=${pin}$floor $file" "floor, mapped=${pin}$floor --map $file" \
            "floor, mapped + pass=${pin}$floor --map --pass $file")
        for loop in "${loops[@]}"; do
            run=$(counter_with "$loop")
            commands+=("DAY ($loop)=${pin}$run $file $q" "DAY PREVIOUS ($loop)=${pin}$run $file $q $qp" \
                "days ($loop)=${pin}$run --days $file 2>/dev/null")
        done
        echo
        echo "== $variant export, page-cached, $cores core(s): median of $rounds, ratio to the floor with a pass" \
            "and to ${second%%=*}"
        paired "${commands[@]}"
    done

    echo
    echo "== $variant export, 2 cores: median user CPU per GiB of $rounds runs, ratio to the floor with one memchr pass"
    commands=("floor + pass=$floor --pass $file" "floor, reading only=$floor $file")
    for loop in "${loops[@]}"; do
        run=$(counter_with "$loop")
        commands+=("DAY ($loop)=$run $file $q" "days ($loop)=$run --days $file 2>/dev/null")
    done
    python3 "$here/paired.py" --rounds "$rounds" --cpu "$bytes" "${commands[@]}"

    echo
    echo "== $variant export: the count by a zone (the clock count) against the plain count, median of $rounds"
    python3 "$here/paired.py" --rounds "$rounds" "DAY=$counter $file $q" \
        "zone UTC=$counter --zone UTC $file $q" \
        "zone Europe/Amsterdam=$counter --zone Europe/Amsterdam $file $q"

    echo
    echo "== $variant export: posts, each message once (--posts), against the plain count, median of $rounds"
    python3 "$here/paired.py" --rounds "$rounds" "DAY=$counter $file $q" \
        "DAY --posts=$counter --posts $file $q" \
        "days=$counter --days $file 2>/dev/null" \
        "days --posts=$counter --days --posts $file 2>/dev/null"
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

for disk_size in 256M "$size"; do
    [[ $disk_size == 256M && $size == 256M ]] && continue
    file=$(export_of "$disk_size" crlf)
    echo
    echo "== $disk_size crlf export read from the disk (pages dropped before each run): median of $rounds"
    python3 "$here/paired.py" --rounds "$rounds" --warmup 0 --drop "$file" \
        "cat=cat $file > /dev/null" "tallywick-count DAY=$counter $file '$day'"
done

compressed_size=${BENCH_COMPRESSED_SIZE:-256M}
file=$(export_of "$compressed_size" crlf)
[[ -s $file.gz && $file.gz -nt $file ]] || gzip -c -6 "$file" >"$file.gz"
[[ -s $file.xz && $file.xz -nt $file ]] || xz -c -6 -T2 "$file" >"$file.xz"
[[ -s $file.zst && $file.zst -nt $file ]] || zstd -q -c "$file" >"$file.zst"
echo
echo "== $compressed_size crlf export, compressed and page-cached: median of $rounds, ratio to the decoder alone"
gzip_commands=("gzip -dc=gzip -dc $file.gz > /dev/null")
$has_pigz && gzip_commands+=("pigz -dc=pigz -dc $file.gz > /dev/null")
paired "${gzip_commands[@]}" "tallywick-count FILE.gz DAY=$counter $file.gz '$day'"
paired "xz -dc -T2=xz -dc -T2 $file.xz > /dev/null" "tallywick-count FILE.xz DAY=$counter $file.xz '$day'"
paired "zstd -dc=zstd -dc $file.zst > /dev/null" "tallywick-count FILE.zst DAY=$counter $file.zst '$day'"
# Each of these decodes on one core: on a virtual machine whose cores differ in
# speed (here one was 40% slower than the other), two unpinned runs may land on
# different ones, so they are timed once more, both on the same core.
echo
echo "== the same, both pinned to one core: median of $rounds, ratio to the decoder alone"
paired "gzip -dc=taskset -c 0 gzip -dc $file.gz > /dev/null" \
    "tallywick-count FILE.gz DAY=taskset -c 0 $counter $file.gz '$day'"
paired "zstd -dc=taskset -c 0 zstd -dc $file.zst > /dev/null" \
    "tallywick-count FILE.zst DAY=taskset -c 0 $counter $file.zst '$day'"

time_folder

if $micro; then
    echo
    echo "== Micro-benchmarks"
    "$build_dir/bin/tallywick-bench"
fi

# A collection of groups as the historical archives keep them, one
# zip-compressed mbox each (BENCH_COLLECTION_SIZE in all, 2G by default, in
# BENCH_COLLECTION_FILES files, 2000).
need_packages unzip
"$here/collection.sh" "$counter" "${BENCH_COLLECTION_SIZE:-2G}" "${BENCH_COLLECTION_FILES:-2000}"

# A hierarchy of 200 groups on INN on loopback (the news tests' server), its
# first and second counts: as root, where scripts/test has installed inn2.
if [[ $(id -u) == 0 && -x /usr/lib/news/bin/nnrpd ]]; then
    echo
    python3 "$here/news_pattern_bench.py" "$counter"
else
    echo
    echo "== A hierarchy of 200 groups: skipped (needs root and inn2, which scripts/test installs)"
fi
