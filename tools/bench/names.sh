#!/usr/bin/env bash
# Name decoding benchmark: `mvarc extract` on a ZIP of many files whose names
# are GBK bytes without the UTF-8 flag (decoded by Morvel) against the same
# archive with UTF-8-flagged names (taken as they are), in one run, alternating
# the two archives, median of several runs each.
#
# Environment:
#   MVARC             mvarc binary (default: build/tools/mvarc of this checkout)
#   BENCH_DIR         work folder; inputs are cached there between runs
#                     (default: a new temporary folder, removed at the end)
#   BENCH_RUNS        runs per archive (default 5)
#   BENCH_NAME_FILES  number of files (default 20000)
#
# Prints the medians of wall time and the ratio GBK / UTF-8. Target: <= 1.05.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bench_name=names.sh
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"

mvarc=${MVARC:-$root/build/tools/mvarc}
runs=${BENCH_RUNS:-5}
files=${BENCH_NAME_FILES:-20000}
time_target=1.05

if [ ! -x "$mvarc" ]; then
  log "no mvarc at $mvarc (build it or set MVARC)"
  exit 1
fi
require_tools
make_work_dir

gbk_zip=$work/names-gbk-$files.zip
utf8_zip=$work/names-utf8-$files.zip

# The same items in both archives: Chinese folder and file names, small text
# contents, Deflate; only the bytes and the flag of the names differ.
make_name_archives() {
  python3 - "$gbk_zip" "$utf8_zip" "$files" <<'PY'
import random, sys, zipfile
gbk_path, utf8_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])

class GbkInfo(zipfile.ZipInfo):
    __slots__ = ()
    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits & ~0x800

rng = random.Random(count)
words = ["报告", "数据表", "说明", "合同", "发票", "会议纪要", "工作总结", "项目计划", "财务报表", "通知"]
folders = ["资料", "文档", "备份", "项目", "课件"]
items = []
for n in range(count):
    name = "%s%02d/第%d章/%s%05d.txt" % (folders[n % 5], n % 20, n // 20 % 10, rng.choice(words), n)
    items.append((name, (" ".join(rng.choices(words, k=rng.randint(10, 200))) + "\n").encode("utf-8")))
for path, info_class in ((gbk_path, GbkInfo), (utf8_path, zipfile.ZipInfo)):
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in items:
            info = info_class(name, (2024, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
PY
  mv "$gbk_zip.part" "$gbk_zip"
  mv "$utf8_zip.part" "$utf8_zip"
}

# One measured extraction; prints the seconds.
measure() {
  local archive=$1 out=$work/out stats=$work/stats
  rm -rf "$out"
  mkdir -p "$out"
  sync
  /usr/bin/time -f "%e" -o "$stats" "$mvarc" extract "$archive" "$out" >/dev/null
  tail -n 1 "$stats"
}

if [ ! -s "$gbk_zip" ] || [ ! -s "$utf8_zip" ]; then
  log "generating two archives of $files files"
  make_name_archives
fi

# Decoding must give the very names of the UTF-8 archive, or the timing
# compares nothing.
rm -rf "$work/check-gbk" "$work/check-utf8"
"$mvarc" extract "$gbk_zip" "$work/check-gbk" >/dev/null
"$mvarc" extract "$utf8_zip" "$work/check-utf8" >/dev/null
if ! diff -r -q "$work/check-gbk" "$work/check-utf8" >/dev/null; then
  log "the GBK names do not decode to the UTF-8 ones"
  exit 1
fi
rm -rf "$work/check-gbk" "$work/check-utf8"

log "$runs runs per archive"
gbk_times=()
utf8_times=()
for ((run = 0; run < runs; run++)); do
  # Alternate which archive goes first, so neither always meets a warmer cache.
  order="gbk utf8"
  if ((run % 2)); then order="utf8 gbk"; fi
  for kind in $order; do
    if [ "$kind" = gbk ]; then
      gbk_times+=("$(measure "$gbk_zip")")
    else
      utf8_times+=("$(measure "$utf8_zip")")
    fi
  done
done
rm -rf "$work/out"
gt=$(printf '%s\n' "${gbk_times[@]}" | median)
ut=$(printf '%s\n' "${utf8_times[@]}" | median)
printf "%-22s %9s %9s %6s\n" case "GBK s" "UTF-8 s" ratio
awk -v n="zip ${files} names" -v gt="$gt" -v ut="$ut" -v tt="$time_target" 'BEGIN {
  r = ut > 0 ? gt / ut : 0
  printf "%-22s %9.2f %9.2f %6.2f%s\n", n, gt, ut, r, (r > tt ? "  MISSED" : "")
}'
