#!/usr/bin/env bash
# The formats and levels of `mvarc compress` side by side with the tools
# people compare them with, on the same trees, in one run:
#
#   zip-1   mvarc --level 1 zip      against  zip -r -1          (target: ratio <= 1.00)
#   zip-5   mvarc --level 5 zip      against  7z a -tzip -mx=5   (target: ratio <= 1.05)
#   7z-5    mvarc --level 5 7z       against  7z a -t7z -mx=5    (target: ratio <= 1.05)
#   tar.gz  mvarc tar.gz             against  tar czf            (target: ratio <= 1.00)
#   tar.xz  mvarc tar.xz             against  tar cJf            (target: ratio <= 1.05)
#
# each on a mixed tree (half text, half random bytes) and on many small
# files. The two programs alternate, the median of the runs counts, and the
# archives are written to /dev/shm so that the disk does not decide. mvarc
# uses every core the library can use; the others as they come. Wall time
# is what the targets name; the CPU seconds (user plus system) beside it are
# the steadier figure when the machine is shared.
#
# Environment:
#   MVARC              mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR          work folder for the cached inputs (default: a new
#                      temporary folder, removed at the end)
#   BENCH_RUNS         runs per program and case (default 5)
#   BENCH_MIXED_MIB    size of the mixed tree in MiB (default 256)
#   BENCH_SMALL_FILES  number of small files (default 20000)
#   BENCH_CASES        cases (default "zip-1 zip-5 7z-5 tar.gz tar.xz")
#   BENCH_TREES        trees (default "mixed small")
#   BENCH_CPUS         cores both programs run on (taskset -c list, e.g. 1);
#                      default: wherever the scheduler puts them. On a shared
#                      virtual machine one core can be a third slower than
#                      the other, and a single-threaded run (zip -r -1, and
#                      mvarc at level 1 on small files) lands on either, so
#                      its median says more about placement than about the
#                      program; give both the same core for such cases.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=compress-formats.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-5}
mixed_mib=${BENCH_MIXED_MIB:-256}
small_files=${BENCH_SMALL_FILES:-20000}
cases=${BENCH_CASES:-zip-1 zip-5 7z-5 tar.gz tar.xz}
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then
  if ! command -v taskset >/dev/null; then
    log "taskset is missing (util-linux)"
    exit 1
  fi
  pin=(taskset -c "$BENCH_CPUS")
fi
trees=${BENCH_TREES:-mixed small}

if [ ! -x "$mvarc" ]; then
  log "no $mvarc (build mvarc or set MVARC)"
  exit 1
fi
require_tools
for tool in zip tar xz gzip; do
  command -v "$tool" >/dev/null || { log "$tool is missing"; exit 1; }
done
make_work_dir
out=$(mktemp -d /dev/shm/morvel-bench-XXXXXX)
trap 'rm -rf "$out"; [ -n "${BENCH_DIR:-}" ] || rm -rf "$work"' EXIT

tree_path() {
  case $1 in
    mixed) echo "$work/mixed-$mixed_mib" ;;
    small) echo "$work/small-$small_files" ;;
  esac
}

build_tree() {
  local tree
  tree=$(tree_path "$1")
  [ -f "$tree.complete" ] && return
  log "generating $(basename "$tree")"
  rm -rf "$tree"
  case $1 in
    mixed) make_mixed_tree "$tree" "$mixed_mib" ;;
    small) make_small_tree "$tree" "$small_files" ;;
  esac
  touch "$tree.complete"
}

# The two command lines of a case, writing $2; run in the tree's parent with
# the tree's name $3.
ours() {
  case $1 in
    zip-1) echo "$mvarc compress --level 1 zip $2.zip $3" ;;
    zip-5) echo "$mvarc compress --level 5 zip $2.zip $3" ;;
    7z-5) echo "$mvarc compress --level 5 7z $2.7z $3" ;;
    tar.gz) echo "$mvarc compress tar.gz $2.tar.gz $3" ;;
    tar.xz) echo "$mvarc compress tar.xz $2.tar.xz $3" ;;
  esac
}
theirs() {
  case $1 in
    zip-1) echo "zip -q -r -1 $2.zip $3" ;;
    zip-5) echo "7z a -bd -tzip -mx=5 $2.zip $3" ;;
    7z-5) echo "7z a -bd -t7z -mx=5 $2.7z $3" ;;
    tar.gz) echo "tar czf $2.tar.gz $3" ;;
    tar.xz) echo "tar cJf $2.tar.xz $3" ;;
  esac
}

# "wall cpu" seconds of one run of command line $2 in folder $1 (cpu: user
# plus system, steadier than wall on a shared machine); the output goes first.
timed() {
  rm -rf "${out:?}"/*
  local stats=$out/.time
  # shellcheck disable=SC2086 # the command line is split into its words
  (cd "$1" && /usr/bin/time -o "$stats" -f '%e %U %S' "${pin[@]}" $2 >/dev/null)
  awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' "$stats"
}

printf '%-7s %-6s %9s %9s %7s %9s %9s %7s %12s %12s\n' case tree mvarc other ratio \
  "mvarc cpu" "other cpu" "cpu r." "mvarc bytes" "other bytes"
for tree_kind in $trees; do
  build_tree "$tree_kind"
  tree=$(tree_path "$tree_kind")
  parent=$(dirname "$tree")
  name=$(basename "$tree")
  for case_name in $cases; do
    ours_times=()
    theirs_times=()
    for ((run = 0; run < runs; run++)); do
      ours_times+=("$(timed "$parent" "$(ours "$case_name" "$out/m" "$name")")")
      ours_size=$(du -cb "$out"/m.* | tail -1 | cut -f1)
      theirs_times+=("$(timed "$parent" "$(theirs "$case_name" "$out/o" "$name")")")
      theirs_size=$(du -cb "$out"/o.* | tail -1 | cut -f1)
    done
    ours_median=$(printf '%s\n' "${ours_times[@]}" | cut -d' ' -f1 | median)
    theirs_median=$(printf '%s\n' "${theirs_times[@]}" | cut -d' ' -f1 | median)
    ours_cpu=$(printf '%s\n' "${ours_times[@]}" | cut -d' ' -f2 | median)
    theirs_cpu=$(printf '%s\n' "${theirs_times[@]}" | cut -d' ' -f2 | median)
    ratio=$(awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "%.4f\n", a / b }')
    cpu_ratio=$(awk -v a="$ours_cpu" -v b="$theirs_cpu" 'BEGIN { printf "%.4f\n", a / b }')
    printf '%-7s %-6s %9.3f %9.3f %7.3f %9.3f %9.3f %7.3f %12s %12s\n' "$case_name" "$tree_kind" \
      "$ours_median" "$theirs_median" "$ratio" "$ours_cpu" "$theirs_cpu" "$cpu_ratio" "$ours_size" "$theirs_size"
  done
done
