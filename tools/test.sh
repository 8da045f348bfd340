#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, then builds the workbook reader's fuzzer with clang and runs it for a bounded
# time on its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/packages.sh"
install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

build="$top/build/test"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVELLE_SANITIZE=ON -DCORVELLE_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs")

fuzz="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLE_FUZZ=ON -DCORVELLE_TESTS=OFF >/dev/null
cmake --build "$fuzz" --target fuzz_workbook -j"$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$corpus.log"' EXIT
cp "$top"/fuzz/corpus/* "$corpus"/
# Two bounded runs sharing the time: small inputs (up to 64 KiB: record streams, where the cell
# and string tables get most mutations), then whole files of any size from the same corpus.
# libgsf itself leaks a few hundred bytes on some malformed directories: fuzz/lsan.supp.
seconds=${FUZZ_SECONDS:-120}
for max_len in 65536 0; do
  limit=()
  [ "$max_len" -gt 0 ] && limit=(-max_len="$max_len")
  ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions="$top/fuzz/lsan.supp" \
    "$fuzz/fuzz/fuzz_workbook" -max_total_time=$((seconds / 2)) "${limit[@]}" -rss_limit_mb=2048 \
    -timeout=10 "$corpus" >"$corpus.log" 2>&1 || { tail -n 40 "$corpus.log"; exit 1; }
  tail -n 3 "$corpus.log"
done
echo "fuzz: no crash in $seconds s (small inputs, then whole files)"
