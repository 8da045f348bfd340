#!/usr/bin/env bash
# Installs what is missing, builds the core alone without Qt Widgets, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, builds the Debian package and
# checks it with lintian, then builds the fuzzers of the workbook reader, the CSV readers and the
# recovery journal's reader with clang and runs each for a bounded time on its seed corpus.
# Each step's seconds are printed as it ends, and all of them in a table at the end, also when a
# step fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

step_names=()
step_seconds=()
step_start=
# step NAME: the steps until here are done, NAME begins.
step() {
  end_step
  step_names+=("$1")
  step_start=$SECONDS
}
end_step() {
  [ -n "$step_start" ] || return 0
  step_seconds+=($((SECONDS - step_start)))
  step_start=
  echo "time: ${step_names[-1]}: ${step_seconds[-1]} s"
}
temporaries=()
finish() {
  local status=$?
  rm -rf "${temporaries[@]}"
  end_step
  echo
  echo "  seconds  step"
  for i in "${!step_names[@]}"; do
    printf '%9d  %s\n' "${step_seconds[$i]}" "${step_names[$i]}"
  done
  printf '%9d  %s\n' "$SECONDS" "all"
  [ "$status" -eq 0 ] || [ ${#step_names[@]} -eq 0 ] || echo "failed in: ${step_names[-1]} (exit status $status)"
}
trap finish EXIT

step "packages"
source "$top/tools/packages.sh"
install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

# The core alone, without Qt Widgets: the build refuses a widget include there.
step "core without Qt Widgets: build"
core="$top/build/core"
cmake -S "$top" -B "$core" -DCMAKE_BUILD_TYPE=Debug -DCORVELLE_CORE_ONLY=ON -DCORVELLE_TESTS=OFF -DCORVELLE_PCH=ON >/dev/null
cmake --build "$core" -j"$jobs"
echo "core: built without Qt Widgets"

# No benchmark here: none is a test, and they are timed in Release builds (bench/).
step "ASan+UBSan: build"
build="$top/build/test"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVELLE_SANITIZE=ON -DCORVELLE_PCH=ON >/dev/null
cmake --build "$build" -j"$jobs"
step "ASan+UBSan: tests"
(cd "$build" && ctest --output-on-failure -j"$jobs")

# The Debian package, built as Debian builds programs (Release, Debian's hardening flags) in a
# folder of its own, listed, and checked by lintian. It is not installed here.
step "package: build"
package="$top/build/package"
rm -f "$package"/corvelle_*.deb
(
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$top" -B "$package" -DCMAKE_BUILD_TYPE=Release -DCORVELLE_TESTS=OFF -DCORVELLE_PCH=ON >/dev/null
)
cmake --build "$package" -j"$jobs"
step "package: deb, lintian, fonts"
(cd "$package" && cpack -G DEB >/dev/null)
deb=$(ls "$package"/corvelle_*.deb)
dpkg-deb -c "$deb"
lint=$(lintian --fail-on error "$deb" 2>&1) || { echo "$lint"; echo "lintian: errors in ${deb##*/}"; exit 1; }
grep -v 'root privileges' <<<"$lint" || true
echo "package: ${deb##*/}, lintian: no error"
bash "$top/tests/packaging/fonts_check.sh" "$deb" "$top/src/gui/look" "$top/src/core/print"
echo "package: its Depends has every font the program draws with"

step "fuzz: build"
fuzz="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLE_FUZZ=ON -DCORVELLE_TESTS=OFF >/dev/null
cmake --build "$fuzz" --target fuzz_workbook fuzz_compoundfile fuzz_csv fuzz_journal -j"$jobs"
step "fuzz: runs"
corpus=$(mktemp -d)
temporaries+=("$corpus" "$corpus.log")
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
  # The run's last line, not the leak checker's table of suppressions that follows it.
  grep -E '^Done [0-9]+ runs in' "$corpus.log" || true
done
echo "fuzz: no crash in $seconds s (small inputs, then whole files)"
# A short bounded run of a fuzz target on a copy of its seed corpus: fuzz_briefly TARGET CORPUS SECONDS.
fuzz_briefly() {
  local target=$1 seeds=$2 seconds=$3 copy
  copy=$(mktemp -d)
  cp "$top/fuzz/$seeds"/* "$copy"/
  ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions="$top/fuzz/lsan.supp" \
    "$fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 "$copy" >"$corpus.log" 2>&1 || { tail -n 40 "$corpus.log"; rm -rf "$copy"; exit 1; }
  rm -rf "$copy"
  grep -E '^Done [0-9]+ runs in' "$corpus.log" || true
  echo "$target: no crash in $seconds s"
}
# The program's own compound file reader against libgsf's, the CSV readers of the year's plan,
# and the recovery journal's reader (every line of a damaged journal read or counted), briefly.
fuzz_briefly fuzz_compoundfile corpus "${FUZZ_CFB_SECONDS:-20}"
fuzz_briefly fuzz_csv corpus-csv "${FUZZ_CSV_SECONDS:-20}"
fuzz_briefly fuzz_journal corpus-journal "${FUZZ_JOURNAL_SECONDS:-20}"
