#!/usr/bin/env bash
# Compression benchmark: `mvarc compress` against `7z a -tzip -mx=5` and
# `7z a -t7z -mx=5` on the same trees, alternating the two programs, median of
# several runs per case; then the expansion of folders of 25k, 50k and 100k
# empty files into an item collection.
#
# Environment:
#   MVARC              mvarc binary (default: build/tools/mvarc of this checkout)
#   EXPAND_TIMING      expansion timer (default: build/tools/mv_expand_timing)
#   BENCH_DIR          work folder; inputs are cached there between runs
#                      (default: a new temporary folder, removed at the end)
#   BENCH_RUNS_SMALL   runs per program for the many-files cases (default 5)
#   BENCH_RUNS_LARGE   runs per program for the mixed-data cases (default 3)
#   BENCH_MIXED_MIB    size of the mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES  number of small files in the many-files case (default 20000)
#   BENCH_EXPAND       folder sizes for the expansion timing (default "25000 50000 100000")
#   BENCH_CASES        cases to run (default "zip-small 7z-small zip-mixed 7z-mixed expand")
#
# Prints one row per case: medians of wall time, peak resident memory and
# archive size of both programs with the ratios mvarc / 7z. Targets: time
# ratio <= 1.05, size at most 1 % above, memory ratio <= 1.2; rows that miss
# one are marked. The expansion rows give items, seconds and microseconds per item.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=compress.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mvarc=${MVARC:-$root/build/tools/mvarc}
expand_timing=${EXPAND_TIMING:-$(dirname "$mvarc")/mv_expand_timing}
runs_small=${BENCH_RUNS_SMALL:-5}
runs_large=${BENCH_RUNS_LARGE:-3}
mixed_mib=${BENCH_MIXED_MIB:-512}
small_files=${BENCH_SMALL_FILES:-20000}
expand_sizes=${BENCH_EXPAND:-25000 50000 100000}
cases=" ${BENCH_CASES:-zip-small 7z-small zip-mixed 7z-mixed expand} "
time_target=1.05
size_target=0.01
memory_target=1.2

# The expansion timer sits in the same build as mvarc; build it when missing.
if [ ! -x "$expand_timing" ] && [ -f "$(dirname "$mvarc")/../CMakeCache.txt" ]; then
  cmake --build "$(dirname "$mvarc")/.." --target mv_expand_timing >/dev/null
fi
for binary in "$mvarc" "$expand_timing"; do
  if [ ! -x "$binary" ]; then
    log "no $binary (build mvarc and mv_expand_timing, or set MVARC/EXPAND_TIMING)"
    exit 1
  fi
done
require_tools
make_work_dir

make_empty_tree() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
os.makedirs(root, exist_ok=True)
for n in range(count):
    open(os.path.join(root, "e%06d" % n), "w").close()
PY
}

# Builds tree $1 with generator $2 (extra arguments after it) unless cached.
cached_tree() {
  local tree=$1 generator=$2
  shift 2
  if [ -f "$tree.complete" ]; then
    return
  fi
  log "generating $(basename "$tree")"
  rm -rf "$tree"
  mkdir -p "$(dirname "$tree")"
  "$generator" "$tree" "$@"
  touch "$tree.complete"
}

# One measured compression of tree $3 in format $2 by program $1; prints
# "seconds kilobytes bytes".
measure() {
  local program=$1 format=$2 tree=$3 archive=$work/out.$2 stats=$work/stats
  rm -f "$archive"
  sync
  case $program in
    mvarc) (cd "$(dirname "$tree")" &&
      /usr/bin/time -f "%e %M" -o "$stats" "$mvarc" compress "$format" "$archive" "$(basename "$tree")" >/dev/null) ;;
    7z) (cd "$(dirname "$tree")" &&
      /usr/bin/time -f "%e %M" -o "$stats" 7z a -bd -y "-t$format" -mx=5 "$archive" "$(basename "$tree")" >/dev/null) ;;
  esac
  echo "$(tail -n 1 "$stats") $(stat -c %s "$archive")"
  rm -f "$archive"
}

# mvarc's archive must hold what the tree holds, or the timing compares nothing.
check_archive() {
  local format=$1 tree=$2 out=$work/check archive=$work/check.$1
  rm -rf "$out" "$archive"
  (cd "$(dirname "$tree")" && "$mvarc" compress "$format" "$archive" "$(basename "$tree")")
  7z x -bd -y "-o$out" "$archive" >/dev/null
  if ! diff -r -q "$tree" "$out/$(basename "$tree")" >/dev/null; then
    log "mvarc's $format archive of $(basename "$tree") differs from the tree"
    exit 1
  fi
  rm -rf "$out" "$archive"
}

bench_case() {
  local name=$1 format=$2 tree=$3 runs=$4 run result
  local -a mv_time=() mv_mem=() mv_size=() sz_time=() sz_mem=() sz_size=()
  check_archive "$format" "$tree"
  for ((run = 0; run < runs; run++)); do
    # Alternate which program goes first, so neither always meets a warmer cache.
    local order="mvarc 7z"
    if ((run % 2)); then order="7z mvarc"; fi
    for program in $order; do
      read -r t m s <<<"$(measure "$program" "$format" "$tree")"
      if [ "$program" = mvarc ]; then
        mv_time+=("$t"); mv_mem+=("$m"); mv_size+=("$s")
      else
        sz_time+=("$t"); sz_mem+=("$m"); sz_size+=("$s")
      fi
    done
  done
  local mt st mm sm ms ss
  mt=$(printf '%s\n' "${mv_time[@]}" | median)
  st=$(printf '%s\n' "${sz_time[@]}" | median)
  mm=$(printf '%s\n' "${mv_mem[@]}" | median)
  sm=$(printf '%s\n' "${sz_mem[@]}" | median)
  ms=$(printf '%s\n' "${mv_size[@]}" | median)
  ss=$(printf '%s\n' "${sz_size[@]}" | median)
  awk -v n="$name" -v mt="$mt" -v st="$st" -v mm="$mm" -v sm="$sm" -v ms="$ms" -v ss="$ss" \
      -v tt="$time_target" -v stg="$size_target" -v mtg="$memory_target" 'BEGIN {
    tr = st > 0 ? mt / st : 0; mr = sm > 0 ? mm / sm : 0; sr = ss > 0 ? ms / ss : 0
    # A smaller archive than the one of 7z is no miss.
    mark = (tr > tt || mr > mtg || sr > 1 + stg) ? "  MISSED" : ""
    printf "%-20s %8.2f %8.2f %5.2f %8.1f %8.1f %5.2f %11d %11d %6.4f%s\n",
      n, mt, st, tr, mm / 1024, sm / 1024, mr, ms, ss, sr, mark
  }'
}

expand_case() {
  local count=$1 tree=$work/empty-$1 run
  local -a seconds=()
  cached_tree "$tree" make_empty_tree "$count"
  for ((run = 0; run < 3; run++)); do
    read -r items s <<<"$("$expand_timing" "$tree")"
    seconds+=("$s")
  done
  local median_s
  median_s=$(printf '%s\n' "${seconds[@]}" | median)
  awk -v c="$items" -v s="$median_s" 'BEGIN { printf "%-20s %8d %8.3f %8.2f\n", "expand", c, s, s * 1e6 / c }'
}

wanted() { [[ $cases == *" $1 "* ]]; }

mixed=$work/compress-mixed-$mixed_mib/mixed
small=$work/compress-small-$small_files/small
if wanted zip-mixed || wanted 7z-mixed; then cached_tree "$mixed" make_mixed_tree "$mixed_mib"; fi
if wanted zip-small || wanted 7z-small; then cached_tree "$small" make_small_tree "$small_files"; fi
log "$runs_small runs per program for many files, $runs_large for mixed data"
printf "%-20s %8s %8s %5s %8s %8s %5s %11s %11s %6s\n" case "mvarc s" "7z s" ratio \
  "mvarc MiB" "7z MiB" ratio "mvarc B" "7z B" ratio
if wanted zip-small; then bench_case "zip ${small_files} files" zip "$small" "$runs_small"; fi
if wanted 7z-small; then bench_case "7z ${small_files} files" 7z "$small" "$runs_small"; fi
if wanted zip-mixed; then bench_case "zip ${mixed_mib}MiB mixed" zip "$mixed" "$runs_large"; fi
if wanted 7z-mixed; then bench_case "7z ${mixed_mib}MiB mixed" 7z "$mixed" "$runs_large"; fi
if wanted expand; then
  printf "%-20s %8s %8s %8s\n" expansion items seconds "us/item"
  for count in $expand_sizes; do
    expand_case "$count"
  done
fi
