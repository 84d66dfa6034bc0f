#!/usr/bin/env bash
# Compressed tarballs: `mvarc extract` against `tar xf` and `bsdtar -xf` on the
# same .tar.gz and .tar.xz, in one run, rotating the order of the programs,
# median of several runs per program and case; peak resident memory too, which
# must stay flat whatever the tarball's size (no temporary .tar, nothing held
# per byte).
#
# Environment:
#   MVARC           mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR       work folder; inputs are cached there between runs
#                   (default: a new temporary folder, removed at the end)
#   BENCH_OUT       folder the programs extract into (default: /dev/shm when it
#                   exists)
#   BENCH_RUNS      runs per program and case (default 5)
#   BENCH_TAR_MIB   size of the tarball's mixed data in MiB (default 512)
#   BENCH_CASES     cases to run (default: tar-gz tar-xz)
#
# Prints, per case, one row per program: medians of wall time, CPU time (user +
# system) and peak resident memory, and the ratios of time to tar xf and to
# bsdtar -xf.
# Target for mvarc: time <= 1.0 x tar xf and <= 1.0 x bsdtar.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=tarball.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-5}
mib=${BENCH_TAR_MIB:-512}
cases=${BENCH_CASES:-tar-gz tar-xz}
programs="mvarc tar bsdtar"

if [ ! -x "$mvarc" ]; then
  log "no mvarc at $mvarc (build it or set MVARC)"
  exit 1
fi
require_tools
for tool in tar bsdtar gzip xz; do
  if ! command -v "$tool" >/dev/null; then
    log "$tool is missing (scripts/install-deps installs it)"
    exit 1
  fi
done
make_work_dir
make_out_dir tarball

# The tarball of case $1 (tar-gz, tar-xz), built once from the mixed data set.
tarball_of() {
  case $1 in
    tar-gz) echo "$work/mixed-$mib.tar.gz" ;;
    tar-xz) echo "$work/mixed-$mib.tar.xz" ;;
  esac
}

prepare_inputs() {
  local mixed=$work/mixed-$mib name tarball
  for name in $cases; do
    tarball=$(tarball_of "$name")
    [ -s "$tarball" ] && continue
    if [ ! -f "$mixed/.complete" ]; then
      log "generating $mib MiB of mixed data"
      rm -rf "$mixed"
      make_mixed_tree "$mixed" "$mib"
      touch "$mixed/.complete"
    fi
    log "building $(basename "$tarball")"
    # The compressors' defaults, as people make tarballs.
    case $name in
      tar-gz) (cd "$mixed" && nice tar --exclude=.complete -czf "$tarball.part" .) ;;
      tar-xz) (cd "$mixed" && nice tar --exclude=.complete -cJf "$tarball.part" .) ;;
    esac
    mv "$tarball.part" "$tarball"
  done
  rm -rf "$mixed"
}

# Extracts archive $2 into folder $3 with program $1, timed into file $4.
run_program() {
  local program=$1 archive=$2 out=$3 stats=$4
  local -a timer=(/usr/bin/time -f "%e %U %S %M" -o "$stats")
  case $program in
    mvarc) "${timer[@]}" "$mvarc" extract "$archive" "$out" >/dev/null ;;
    tar) "${timer[@]}" tar -xf "$archive" -C "$out" ;;
    bsdtar) "${timer[@]}" bsdtar -xf "$archive" -C "$out" ;;
  esac
}

# mvarc must give the tree tar gives, or the timing compares nothing.
check_same_output() {
  local archive=$1 program
  for program in $programs; do
    rm -rf "$out_dir/check-$program"
    mkdir -p "$out_dir/check-$program"
    run_program "$program" "$archive" "$out_dir/check-$program" /dev/null
  done
  for program in mvarc bsdtar; do
    if ! diff -r -q "$out_dir/check-$program" "$out_dir/check-tar" >/dev/null; then
      log "$program and tar disagree on $(basename "$archive")"
      exit 1
    fi
  done
  rm -rf "$out_dir"/check-*
}

bench_case() {
  local name=$1 archive=$2 program
  local -a order
  read -r -a order <<<"$programs"
  local -A times=() cpus=() mems=()
  check_same_output "$archive"
  measure_rotating "$runs" "$archive" "${order[@]}"
  local tar_time bsdtar_time
  tar_time=$(tr ' ' '\n' <<<"${times[tar]}" | grep . | median)
  bsdtar_time=$(tr ' ' '\n' <<<"${times[bsdtar]}" | grep . | median)
  printf '%s (%s MiB data, %s MiB packed, %s runs)\n' "$name" "$mib" \
    "$(($(stat -c %s "$archive") / 1048576))" "$runs"
  printf '  %-8s %8s %8s %10s %8s %9s\n' program wall_s cpu_s peak_kib vs_tar vs_bsdtar
  for program in $programs; do
    local wall cpu mem
    wall=$(tr ' ' '\n' <<<"${times[$program]}" | grep . | median)
    cpu=$(tr ' ' '\n' <<<"${cpus[$program]}" | grep . | median)
    mem=$(tr ' ' '\n' <<<"${mems[$program]}" | grep . | median)
    printf '  %-8s %8.2f %8.2f %10d %8.2f %9.2f\n' "$program" "$wall" "$cpu" "$mem" \
      "$(awk -v a="$wall" -v b="$tar_time" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
      "$(awk -v a="$wall" -v b="$bsdtar_time" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  done
}

prepare_inputs
for name in $cases; do
  bench_case "$name" "$(tarball_of "$name")"
done
