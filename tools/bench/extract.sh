#!/usr/bin/env bash
# Extraction benchmark: `mvarc extract` against `7z x` on the same archives, in
# one run, alternating the two programs, median of several runs per case.
#
# Environment:
#   MVARC             mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR         work folder; inputs are cached there between runs
#                     (default: a new temporary folder, removed at the end)
#   BENCH_RUNS        runs per program and case (default 5)
#   BENCH_MIXED_MIB   size of the mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES number of small files in the many-files case (default 20000)
#
# Prints one table row per case: medians of wall time and peak resident memory
# of both programs and the ratios mvarc / 7z. Targets: time ratio <= 1.05,
# memory ratio <= 1.2; rows that miss one are marked.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=extract.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-5}
mixed_mib=${BENCH_MIXED_MIB:-512}
small_files=${BENCH_SMALL_FILES:-20000}
time_target=1.05
memory_target=1.2

if [ ! -x "$mvarc" ]; then
  log "no mvarc at $mvarc (build it or set MVARC)"
  exit 1
fi
require_tools
make_work_dir

# Builds archive $1 from tree $2 with 7z options $3..; skipped when cached.
make_archive() {
  local archive=$1 tree=$2
  shift 2
  if [ -s "$archive" ]; then
    return
  fi
  log "building $(basename "$archive")"
  (cd "$tree" && nice 7z a -bd -y "$@" "$archive.part" . >/dev/null)
  mv "$archive.part" "$archive"
}

prepare_inputs() {
  local mixed=$work/mixed-$mixed_mib small=$work/small-$small_files
  local mixed_zip=$work/mixed-$mixed_mib.zip mixed_7z=$work/mixed-$mixed_mib.7z
  local small_zip=$work/small-$small_files.zip
  if [ ! -s "$mixed_zip" ] || [ ! -s "$mixed_7z" ]; then
    if [ ! -f "$mixed/.complete" ]; then
      log "generating $mixed_mib MiB of mixed data"
      rm -rf "$mixed"
      make_mixed_tree "$mixed" "$mixed_mib"
      touch "$mixed/.complete"
    fi
    make_archive "$mixed_zip" "$mixed" -tzip -mm=Deflate -mx=5 -x!.complete
    # LZMA2 decodes at about the same speed whatever the level; the fast level
    # keeps building the input short.
    make_archive "$mixed_7z" "$mixed" -t7z -m0=LZMA2 -mx=1 -ms=on -x!.complete
    rm -rf "$mixed"
  fi
  if [ ! -s "$small_zip" ]; then
    rm -rf "$small"
    log "generating $small_files small files"
    make_small_tree "$small" "$small_files"
    make_archive "$small_zip" "$small" -tzip -mm=Deflate -mx=5
    rm -rf "$small"
  fi
}

# One measured extraction; prints "seconds kilobytes".
measure() {
  local program=$1 archive=$2 out=$work/out stats=$work/stats
  rm -rf "$out"
  mkdir -p "$out"
  sync
  case $program in
    mvarc) /usr/bin/time -f "%e %M" -o "$stats" "$mvarc" extract "$archive" "$out" >/dev/null ;;
    7z) /usr/bin/time -f "%e %M" -o "$stats" 7z x -bd -y "-o$out" "$archive" >/dev/null ;;
  esac
  tail -n 1 "$stats"
}

# Both programs must produce the same tree, or the timing compares nothing.
check_same_output() {
  local archive=$1
  rm -rf "$work/check-mvarc" "$work/check-7z"
  "$mvarc" extract "$archive" "$work/check-mvarc" >/dev/null
  7z x -bd -y "-o$work/check-7z" "$archive" >/dev/null
  if ! diff -r -q "$work/check-mvarc" "$work/check-7z" >/dev/null; then
    log "mvarc and 7z disagree on $(basename "$archive")"
    exit 1
  fi
  rm -rf "$work/check-mvarc" "$work/check-7z"
}

bench_case() {
  local name=$1 archive=$2 run result
  local -a mv_time=() mv_mem=() sz_time=() sz_mem=()
  check_same_output "$archive"
  for ((run = 0; run < runs; run++)); do
    # Alternate which program goes first, so neither always meets a warmer cache.
    local order="mvarc 7z"
    if ((run % 2)); then order="7z mvarc"; fi
    for program in $order; do
      result=$(measure "$program" "$archive")
      if [ "$program" = mvarc ]; then
        mv_time+=("${result% *}"); mv_mem+=("${result#* }")
      else
        sz_time+=("${result% *}"); sz_mem+=("${result#* }")
      fi
    done
  done
  rm -rf "$work/out"
  local mt st mm sm
  mt=$(printf '%s\n' "${mv_time[@]}" | median)
  st=$(printf '%s\n' "${sz_time[@]}" | median)
  mm=$(printf '%s\n' "${mv_mem[@]}" | median)
  sm=$(printf '%s\n' "${sz_mem[@]}" | median)
  awk -v n="$name" -v mt="$mt" -v st="$st" -v mm="$mm" -v sm="$sm" \
      -v tt="$time_target" -v mtg="$memory_target" 'BEGIN {
    tr = st > 0 ? mt / st : 0; mr = sm > 0 ? mm / sm : 0
    mark = (tr > tt || mr > mtg) ? "  MISSED" : ""
    printf "%-22s %9.2f %9.2f %6.2f %10.1f %10.1f %6.2f%s\n", n, mt, st, tr, mm / 1024, sm / 1024, mr, mark
  }'
}

prepare_inputs
log "$runs runs per program and case"
printf "%-22s %9s %9s %6s %10s %10s %6s\n" case "mvarc s" "7z s" ratio "mvarc MiB" "7z MiB" ratio
bench_case "zip deflate ${mixed_mib}MiB" "$work/mixed-$mixed_mib.zip"
bench_case "7z lzma2 ${mixed_mib}MiB" "$work/mixed-$mixed_mib.7z"
bench_case "zip ${small_files} files" "$work/small-$small_files.zip"
