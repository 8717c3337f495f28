#!/usr/bin/env bash
# Times tallywick-count over a collection of zip-compressed mbox files, one per
# group as the historical collections are (bench/make_collection.py), against
# `unzip -p` of them all to /dev/null, one unzip per file run on as many cores
# as the counter uses (xargs -P), and prints each median as a ratio and each
# peak memory. The counter runs `--days --per-source --by month`, or
# `--days --per-source` where it has no --by.
# Usage: bench/collection.sh COUNTER [SIZE [FILES]]     (SIZE like 2G, the default; FILES 2000)
# TALLYWICK_BENCH_DIR says where the collection goes (default
# $TMPDIR/tallywick-bench), BENCH_ROUNDS how many rounds (default 5).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
counter=$1
size=${2:-2G}
files=${3:-2000}
rounds=${BENCH_ROUNDS:-5}
data=${TALLYWICK_BENCH_DIR:-${TMPDIR:-/tmp}/tallywick-bench}
collection=$data/collection-$size-$files
command -v unzip >/dev/null || { echo "collection.sh needs unzip" >&2; exit 1; }

if [[ ! -f $collection/.complete || $here/make_collection.py -nt $collection/.complete ]]; then
    echo "== Writing $files zip-compressed mbox files of $size in all to $collection"
    rm -rf "$collection"
    python3 "$here/make_collection.py" "$size" "$files" "$collection"
    touch "$collection/.complete"
fi
cores=$(nproc)
by=()
"$counter" --help | grep -q -- '--by ' && by=(--by month)

# The same counts one file at a time as all at once; the page cache holds
# the collection before the timing starts.
all=$("$counter" --days --per-source "${by[@]}" "$collection"/*.zip 2>/dev/null | md5sum)
one=$(taskset -c 0 "$counter" --days --per-source "${by[@]}" "$collection"/*.zip 2>/dev/null | md5sum)
if [[ $all != "$one" ]]; then
    echo "Counted at once, the collection counts otherwise than one file after another." >&2
    exit 1
fi
echo
echo "== $files zip-compressed mbox files, $(du -sh --apparent-size "$collection" | cut -f1) compressed," \
    "page-cached, $cores core(s): median of $rounds, ratio to unzip -p"
python3 "$here/paired.py" --rounds "$rounds" \
    "unzip -p, xargs -P $cores=printf '%s\\0' $collection/*.zip | xargs -0 -P $cores -n 1 unzip -p -qq > /dev/null" \
    "tallywick-count --days --per-source ${by[*]}=$counter --days --per-source ${by[*]} $collection/*.zip 2>/dev/null"
