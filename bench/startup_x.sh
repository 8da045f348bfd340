#!/usr/bin/env bash
# Start-up as a teacher sees it: from the start of the process to the X map event of the dated day
# window ("Corvelle — 2026年度 …"), against a bare Qt window, interleaved in one run on a bare
# Xvfb (no window manager). Absolute times vary with the machine and the minute; the ratio holds.
#
#   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
#   cmake --build build/rel --target corvelle startup_x bareqt
#   bash bench/startup_x.sh build/rel [ROUNDS]
set -euo pipefail
build=$(cd "${1:?usage: startup_x.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-21}
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/diary" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

corvelle=("$build/bin/corvelle" --data-dir "$work/diary")
# The first start makes the diary; it is not counted.
"$build/bench/startup_x" "Corvelle —" 20 -- "${corvelle[@]}" >/dev/null
measure() { "$build/bench/startup_x" "$1" 20 -- "${@:2}" | awk '/^mapped_ms/ {print $2}'; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
: >"$work/bare"; : >"$work/corvelle"
for _ in $(seq "$rounds"); do
  measure "Bare Qt" "$build/bench/bareqt" >>"$work/bare"
  measure "Corvelle —" "${corvelle[@]}" >>"$work/corvelle"
done
bare=$(median <"$work/bare"); day=$(median <"$work/corvelle")
echo "bare Qt window mapped:      median $bare ms ($rounds rounds)"
echo "Corvelle day window mapped: median $day ms ($rounds rounds)"
awk -v d="$day" -v b="$bare" 'BEGIN {printf "ratio: %.2f\n", d / b}'
