#!/usr/bin/env bash
# Extraction benchmark: `mvarc extract` (its automatic thread count, and one
# reader with --threads 1) against `7z x`, `bsdtar -xf` and `unzip -q` on the
# same archives, in one run, rotating the order of the programs, median of
# several runs per program and case.
#
# Environment:
#   MVARC             mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR         work folder; inputs are cached there between runs
#                     (default: a new temporary folder, removed at the end)
#   BENCH_OUT         folder the programs extract into (default: /dev/shm when
#                     it exists, since the disk of a shared machine swings by
#                     more than the programs differ; give a folder on disk for
#                     the disk figures)
#   BENCH_RUNS        runs per program and case (default 5)
#   BENCH_MIXED_MIB   size of the mixed data set in MiB (default 512)
#   BENCH_SMALL_FILES number of small files in the many-files case (default 20000)
#   BENCH_TREE_MIB    size in MiB of the tree of text logs and random files that
#                     the plan-* cases are made from (default 400)
#   BENCH_CASES       cases to run (default: zip-mixed 7z-blocks 7z-solid zip-small;
#                     the reader plan's cases, plan-*, run when named, see below)
#   BENCH_PROGRAMS    programs to run (default: mvarc mvarc-1 7z bsdtar unzip;
#                     unzip runs on ZIP cases only, mvarc-1 only when mvarc
#                     knows --threads)
#
# Prints, per case, one row per program: medians of wall time, CPU time (user +
# system) and peak resident memory, and the ratios of time and memory to 7z.
# Targets for mvarc (rows that miss one are marked):
#   zip-mixed, 7z-blocks: time <= 0.65 x 7z;  zip-small: time <= 0.75 x 7z;
#   on ZIP, faster than bsdtar and unzip;  7z-solid: within 5 % of mvarc-1;
#   memory <= 1.5 x 7z everywhere;  mvarc-1: time <= 1.05 x 7z.
#
# The plan-* cases check that the automatic reader plan is never slower than
# one reader: mvarc at most 1.03 x mvarc-1 and at most 1.0 x 7z. They are
# archives made by 7z a from one tree of text logs and random files:
#   plan-zip-big      ZIP, Deflate level 5
#   plan-zip-small    ZIP of many small text files (BENCH_SMALL_FILES / 4)
#   plan-7z-one       7z, one solid block, level 1
#   plan-7z-mx1/3/5/9 7z, solid blocks of 16 MiB, that level
#   plan-7z-mixed     7z of files that each interleave text and random data,
#                     solid blocks of 32 MiB, level 3
#   plan-7z-nonsolid  7z, level 3, every file on its own
#   plan (alone)      all of them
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
tree_mib=${BENCH_TREE_MIB:-400}
cases=${BENCH_CASES:-zip-mixed 7z-blocks 7z-solid zip-small}
plan_cases="plan-zip-big plan-zip-small plan-7z-one plan-7z-mx1 plan-7z-mx3 plan-7z-mx5 plan-7z-mx9 plan-7z-mixed plan-7z-nonsolid"
expanded=""
for name in $cases; do
  [ "$name" = plan ] && name=$plan_cases
  expanded+="$name "
done
cases=$expanded
programs=${BENCH_PROGRAMS:-mvarc mvarc-1 7z bsdtar unzip}

if [ ! -x "$mvarc" ]; then
  log "no mvarc at $mvarc (build it or set MVARC)"
  exit 1
fi
require_tools
for tool in bsdtar unzip; do
  if [[ " $programs " == *" $tool "* ]] && ! command -v "$tool" >/dev/null; then
    log "$tool is missing (scripts/install-deps installs it)"
    exit 1
  fi
done
make_work_dir
make_out_dir extract
threads_known=0
# Not a pipe into grep -q: under pipefail, mvarc's broken pipe would count.
usage=$("$mvarc" 2>&1 || true)
if [[ $usage == *--threads* ]]; then
  threads_known=1
fi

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

# Number of solid blocks of a 7z archive, as 7z itself lists it.
block_count() {
  7z l -slt "$1" | awk -F' = ' '$1 == "Blocks" { print $2; exit }'
}

prepare_inputs() {
  local mixed=$work/mixed-$mixed_mib small=$work/small-$small_files
  local mixed_zip=$work/mixed-$mixed_mib.zip
  local blocks_7z=$work/mixed-$mixed_mib-blocks.7z one_block_7z=$work/mixed-$mixed_mib-one-block.7z
  local small_zip=$work/small-$small_files.zip
  if [[ " $cases " =~ \ (zip-mixed|7z-blocks|7z-solid)\  ]] &&
    { [ ! -s "$mixed_zip" ] || [ ! -s "$one_block_7z" ] || [ ! -s "$blocks_7z" ]; }; then
    if [ ! -f "$mixed/.complete" ]; then
      log "generating $mixed_mib MiB of mixed data"
      rm -rf "$mixed"
      make_mixed_tree "$mixed" "$mixed_mib"
      touch "$mixed/.complete"
    fi
    make_archive "$mixed_zip" "$mixed" -tzip -mm=Deflate -mx=5 -x!.complete
    # LZMA2 decodes at about the same speed whatever the level; the fast level
    # keeps building the input short. One solid block (7z's own limit at this
    # level would cut it into blocks of 64 MiB): only the library's own threads
    # inside the block can help.
    make_archive "$one_block_7z" "$mixed" -t7z -m0=LZMA2 -mx=1 -ms=4g -x!.complete
    # Solid blocks of 64 MiB, as an archiver makes them for a large tree.
    make_archive "$blocks_7z" "$mixed" -t7z -m0=LZMA2 -mx=1 -ms=64m -x!.complete
    rm -rf "$mixed"
  fi
  if [[ " $cases " == *" zip-small "* ]] && [ ! -s "$small_zip" ]; then
    rm -rf "$small"
    log "generating $small_files small files"
    make_small_tree "$small" "$small_files"
    make_archive "$small_zip" "$small" -tzip -mm=Deflate -mx=5
    rm -rf "$small"
  fi
}

# Files that each interleave 1 MiB pieces of text-like and random data, $2 MiB
# in all in tree $1, so that every solid block holds both kinds.
make_interleaved_tree() {
  local tree=$1 part=0 remaining=$2
  mkdir -p "$tree"
  write_text "$tree/.text" $((1024 * 1024 * 16))
  while [ "$remaining" -gt 0 ]; do
    python3 - "$tree/.text" "$tree/mixed$part.dat" <<'PY'
import os, sys
text = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as out:
    for piece in range(16):
        out.write(text[piece << 20:(piece + 1) << 20] if piece % 2 == 0 else os.urandom(1 << 20))
PY
    remaining=$((remaining - 16))
    part=$((part + 1))
  done
  rm "$tree/.text"
}

# The archive of plan case $1, built on first use; prints its path.
plan_archive() {
  local name=$1 mixed=$work/plan-tree-$tree_mib archive=$work/$1-$tree_mib
  case $name in
    plan-zip-small) archive=$work/$1-$((small_files / 4)).zip ;;
    plan-zip-*) archive+=.zip ;;
    *) archive+=.7z ;;
  esac
  if [ -s "$archive" ]; then
    echo "$archive"
    return
  fi
  case $name in
    plan-zip-small)
      rm -rf "$work/plan-small"
      make_small_tree "$work/plan-small" $((small_files / 4))
      make_archive "$archive" "$work/plan-small" -tzip -mx=5
      rm -rf "$work/plan-small"
      echo "$archive"
      return
      ;;
    plan-7z-mixed)
      rm -rf "$work/plan-interleaved"
      make_interleaved_tree "$work/plan-interleaved" "$tree_mib"
      make_archive "$archive" "$work/plan-interleaved" -t7z -mx=3 -ms=32m
      rm -rf "$work/plan-interleaved"
      echo "$archive"
      return
      ;;
  esac
  if [ ! -f "$mixed/.complete" ]; then
    log "generating $tree_mib MiB of text logs and random files"
    rm -rf "$mixed"
    make_mixed_tree "$mixed" "$tree_mib" 8
    touch "$mixed/.complete"
  fi
  case $name in
    plan-zip-big) make_archive "$archive" "$mixed" -tzip -mx=5 -x!.complete ;;
    plan-7z-one) make_archive "$archive" "$mixed" -t7z -mx=1 -ms=4g -x!.complete ;;
    plan-7z-mx[1359]) make_archive "$archive" "$mixed" -t7z "-mx=${name#plan-7z-mx}" -ms=16m -x!.complete ;;
    plan-7z-nonsolid) make_archive "$archive" "$mixed" -t7z -mx=3 -ms=off -x!.complete ;;
    *) log "unknown case $name"; exit 1 ;;
  esac
  echo "$archive"
}

# Extracts archive $2 into folder $3 with program $1, timed into file $4.
run_program() {
  local program=$1 archive=$2 out=$3 stats=$4
  local -a timer=(/usr/bin/time -f "%e %U %S %M" -o "$stats")
  case $program in
    mvarc) "${timer[@]}" "$mvarc" extract "$archive" "$out" >/dev/null ;;
    mvarc-1) "${timer[@]}" "$mvarc" extract --threads 1 "$archive" "$out" >/dev/null ;;
    7z) "${timer[@]}" 7z x -bd -y "-o$out" "$archive" >/dev/null ;;
    bsdtar) "${timer[@]}" bsdtar -xf "$archive" -C "$out" ;;
    unzip) "${timer[@]}" unzip -q -o "$archive" -d "$out" ;;
  esac
}

# The programs that take part in a case: unzip reads ZIP only.
case_programs() {
  local archive=$1 program
  for program in $programs; do
    case $program in
      unzip) [[ $archive == *.zip ]] || continue ;;
      mvarc-1) [ "$threads_known" = 1 ] || continue ;;
    esac
    printf '%s ' "$program"
  done
}

# Every program must produce the same tree as 7z, or the timing compares nothing.
check_same_output() {
  local archive=$1 program
  rm -rf "$out_dir/check-7z"
  mkdir -p "$out_dir/check-7z"
  run_program 7z "$archive" "$out_dir/check-7z" /dev/null
  for program in $(case_programs "$archive"); do
    [ "$program" = 7z ] && continue
    rm -rf "$out_dir/check"
    mkdir -p "$out_dir/check"
    run_program "$program" "$archive" "$out_dir/check" /dev/null
    if ! diff -r -q "$out_dir/check" "$out_dir/check-7z" >/dev/null; then
      log "$program and 7z disagree on $(basename "$archive")"
      exit 1
    fi
  done
  rm -rf "$out_dir/check" "$out_dir/check-7z"
}

# The time target of mvarc's row for case $1 as a ratio to 7z.
time_target() {
  case $1 in
    zip-mixed | 7z-blocks) echo 0.65 ;;
    zip-small) echo 0.75 ;;
    *) echo 0 ;;
  esac
}

bench_case() {
  local name=$1 archive=$2 program
  local -a order
  read -r -a order <<<"$(case_programs "$archive")"
  local -A times=() cpus=() mems=()
  check_same_output "$archive"
  measure_rotating "$runs" "$archive" "${order[@]}"
  rm -rf "$out_dir/out"
  local -A mt=() mc=() mm=()
  for program in "${order[@]}"; do
    mt[$program]=$(printf '%s\n' ${times[$program]} | median)
    mc[$program]=$(printf '%s\n' ${cpus[$program]} | median)
    mm[$program]=$(printf '%s\n' ${mems[$program]} | median)
  done
  for program in "${order[@]}"; do
    awk -v n="$name" -v p="$program" -v t="${mt[$program]}" -v c="${mc[$program]}" \
        -v m="${mm[$program]}" -v st="${mt[7z]}" -v sm="${mm[7z]}" \
        -v target="$(time_target "$name")" -v one="${mt[mvarc-1]:-0}" \
        -v bsd="${mt[bsdtar]:-0}" -v unz="${mt[unzip]:-0}" 'BEGIN {
      tr = st > 0 ? t / st : 0; mr = sm > 0 ? m / sm : 0; missed = ""
      if (p == "mvarc") {
        if (target > 0 && tr > target) missed = missed " time"
        if (n ~ /^zip/ && bsd > 0 && t >= bsd) missed = missed " bsdtar"
        if (n ~ /^zip/ && unz > 0 && t >= unz) missed = missed " unzip"
        if (n == "7z-solid" && one > 0 && t > one * 1.05) missed = missed " one-reader"
        if (n ~ /^plan-/ && one > 0 && t > one * 1.03) missed = missed " one-reader"
        if (n ~ /^plan-/ && st > 0 && t > st) missed = missed " 7z"
      }
      if (p == "mvarc-1" && tr > 1.05) missed = missed " time"
      if ((p == "mvarc" || p == "mvarc-1") && mr > 1.5) missed = missed " memory"
      printf "%-10s %-8s %8.2f %8.2f %6.2f %9.1f %6.2f%s\n", n, p, t, c, tr, m / 1024, mr, \
             missed == "" ? "" : "  MISSED:" missed
    }'
  done
}

prepare_inputs
log "$runs runs per program and case, extracting into $out_root"
if [[ " $cases " =~ \ (7z-blocks|7z-solid)\  ]]; then
  log "7z-blocks has $(block_count "$work/mixed-$mixed_mib-blocks.7z") solid blocks," \
      "7z-solid $(block_count "$work/mixed-$mixed_mib-one-block.7z"); $(nproc) cores"
fi
printf "%-10s %-8s %8s %8s %6s %9s %6s\n" case program "wall s" "cpu s" "x 7z" "peak MiB" "x 7z"
for name in $cases; do
  case $name in
    zip-mixed) bench_case "$name" "$work/mixed-$mixed_mib.zip" ;;
    7z-blocks) bench_case "$name" "$work/mixed-$mixed_mib-blocks.7z" ;;
    7z-solid) bench_case "$name" "$work/mixed-$mixed_mib-one-block.7z" ;;
    zip-small) bench_case "$name" "$work/small-$small_files.zip" ;;
    plan-*)
      archive=$(plan_archive "$name")
      [[ $archive == *.7z ]] && log "$name: $(block_count "$archive") solid blocks"
      bench_case "$name" "$archive"
      ;;
    *) log "unknown case $name"; exit 1 ;;
  esac
done
