#!/usr/bin/env bash
# Uses the built program as a teacher would, in a real X server without a window manager:
# types into the day window, changes the date, types in the week and month windows, goes back
# to the day window and presses "終了". Then an independent reader (xlrd) checks data.xls.
# Usage: e2e.sh CORVELLE XLRD_DUMP_HELPER
set -euo pipefail
program=$1
check=$2
for tool in Xvfb xdotool faketime /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
source "$(dirname "$0")/xserver.sh"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_x_server

# libfaketime is preloaded ahead of the sanitizer runtime: tell ASan that is fine.
export QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96 ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
faketime '2002-06-12 10:00:00' "$program" --data-dir "$work" &
app=$!

# Waits for a window of that caption (the title up to " — ") and prints its client origin "X Y".
origin() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1( |\$)" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; exit 1; }
  xdotool getwindowgeometry "$id" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'
}
# Clicks at a point given in twips from the client origin of the window titled $1.
click() {
  local x y
  read -r x y < <(origin "$1")
  xdotool mousemove $((x + ($2 + 7) / 15)) $((y + ($3 + 7) / 15)) click 1
  sleep 0.4
}
type_text() {
  xdotool key ctrl+End
  xdotool type --delay 120 "$1"
  sleep 0.3
}

# The day window opens on 2002-06-12. Its schedule box is at 360,3720 (2175 × 1935 twips).
click Corvelle 1400 4600
type_text "遠足の準備"
# The calendar is before the schedule box in the tab order: go there and move to the next day.
xdotool key shift+Tab Right
sleep 0.6
click Corvelle 1400 4600
type_text "二日目"

# "週日程" (240,0 1215 × 375): the day is stored, the week of 2002-06-13 is shown.
click Corvelle 840 180
# Thursday's schedule box: 2520 + 1800 × 3, 960 (1815 × 1575).
click 週日程 8800 1700
type_text "週の予定"

# "月日程" (840,0 735 × 375): the week is stored, the month of 2002-06-13 is shown.
click 週日程 1200 180
# June 2002 starts on a Saturday: the 14th is cell 19 (row 2, Friday) at 840 + 1800 × 5, 840 + 1560 × 2.
click 月日程 10700 4500
type_text "月の予定"

# "日記" (0,0 735 × 375), then "終了" (8280,0 1215 × 375).
click 月日程 360 180
click Corvelle 8880 180

for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not end after 終了" >&2; exit 1; fi
wait "$app" || { echo "the program ended with an error" >&2; exit 1; }
app=

/usr/bin/python3 "$check" "$work/data.xls" \
  73:1="遠足の準備" 74:1="二日目週の予定" 75:1="月の予定" 1:0@=2002-04-01

# Waits until the program ends by itself.
wait_for_end() {
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then echo "the program did not end after 終了" >&2; exit 1; fi
  wait "$app" || { echo "the program ended with an error" >&2; exit 1; }
  app=
}

# A first run in another year: 2026-12-12 makes a diary of the 2026 school year, whose day
# 2026-12-12 is row 257 (0-based 256).
year="$work/years"
mkdir "$year"
faketime '2026-12-12 10:00:00' "$program" --data-dir "$year" &
app=$!
origin "Corvelle" >/dev/null
title=$(xdotool search --onlyvisible --name "^Corvelle" getwindowname | head -n 1)
[ "$title" = "Corvelle — 2026年度 12月12日（土）" ] || { echo "day window title: $title" >&2; exit 1; }
click Corvelle 1400 4600
type_text "二〇二六年の予定"
click Corvelle 8880 180
wait_for_end
/usr/bin/python3 "$check" "$year/data.xls" 256:1="二〇二六年の予定" 1:0@=2026-04-01 368:0@=2027-04-03 368:2="土"

# Back to the 2025 school year from the command line: data.xls becomes 2025 (made afresh, over
# by now, so the day window opens on its last day) and the 2026 diary lies beside it.
faketime '2026-12-12 10:00:00' "$program" --data-dir "$year" --school-year 2025 &
app=$!
origin "Corvelle" >/dev/null
sleep 0.5
click Corvelle 1400 4600
# ASCII: keys xdotool need not map for the moment (a remapped key is now and then missed).
type_text "year end"
click Corvelle 8880 180
wait_for_end
/usr/bin/python3 "$check" "$year/data.xls" 365:1="year end" 1:0@=2025-04-01
/usr/bin/python3 "$check" "$year/data-2026.xls" 256:1="二〇二六年の予定" 1:0@=2026-04-01
