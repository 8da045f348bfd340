#!/usr/bin/env bash
# The real program under Xvfb without a window manager, driven with xdotool and xclip:
# 1. Pasting never ends the program, whatever the clipboard offers: no owner, an owner that
#    offers no text, an owner that exits during the paste; by Ctrl+V, Shift+Insert, the context
#    menu's 貼り付け and the middle button (the X11 primary selection). A live owner's text is
#    pasted. Text typed before the failed pastes is stored at 終了.
# 2. The recovery journal: texts typed in three boxes and then the program killed with SIGKILL
#    before any store are put into data.xls by 復元 (Return) at the next start; with 破棄 data.xls
#    stays as it was and the texts are kept in backup/.
# Usage: recovery_e2e.sh CORVELLE XLRD_DUMP_HELPER
set -euo pipefail
program=$1
check=$2
for tool in Xvfb xdotool xclip faketime /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: install it (tools/packages.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
source "$(dirname "$0")/xserver.sh"
owners=()
# faketime runs the program as its child: SIGKILL goes to the program itself.
# faketime then reaps it and ends: killed at once too, it would leave the program a zombie for
# init, which still answers kill -0, and the next start would find the diary in use.
kill_program() {
  local child
  child=$(pgrep -P "$app" || true)
  [ -n "$child" ] && kill -9 $child 2>/dev/null
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
cleanup() {
  [ -n "${app:-}" ] && kill_program
  for p in "${owners[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_x_server

export QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96 ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0
# No session bus here: without an address, libdbus (Qt's accessibility looking for one) forks to
# launch a bus, and under the sanitizer that child can hang before it execs, holding the diary's
# lock from its parent after the parent is killed. An address that leads nowhere: no fork.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
start() {
  faketime "2002-06-12 10:00:00" "$program" --data-dir "$1" &
  app=$!
}
alive() { kill -0 "$app" 2>/dev/null || { echo "the program ended during: $1" >&2; exit 1; }; }

window_id() {
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1( |\$)" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; exit 1; }
  echo "$id"
}
origin() { xdotool getwindowgeometry "$(window_id "$1")" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'; }
# Points in twips from the day window's client origin.
point() {
  local x y
  read -r x y < <(origin Corvelle)
  echo $((x + ($1 + 7) / 15)) $((y + ($2 + 7) / 15))
}
click() { xdotool mousemove $(point "$1" "$2") click "${3:-1}"; sleep 0.4; }
type_text() { xdotool key ctrl+End; xdotool type --delay 100 "$1"; sleep 0.3; }

# The day window's boxes (2002-06-12 is row 73, 0-based): 今日の予定 (column 1), 内容1–3
# (columns 10–12), 時間1 (column 3) and 感想 (column 17).
schedule=(1400 4600); subject1=(4100 1600); content1=(6900 1600); content2=(6900 2700); content3=(6900 3700); impressions=(4800 9100)

# Clipboard owners, as other programs leave them. $1: clipboard or primary.
no_owner()     { printf 'gone' | timeout 1 xclip -selection "$1" -quiet >/dev/null 2>&1 || true; sleep 0.2; }
no_text()      { printf '\x89PNG' | xclip -selection "$1" -t image/png -quiet >/dev/null 2>&1 & owners+=($!); sleep 0.3; }
exits_midway() { printf 'midway' | xclip -selection "$1" -loops 1 -quiet >/dev/null 2>&1 & owners+=($!); sleep 0.3; }
live()         { printf '貼付' | xclip -selection "$1" -quiet >/dev/null 2>&1 & owners+=($!); sleep 0.3; }
drop_owners() { for p in "${owners[@]}"; do kill "$p" 2>/dev/null || true; done; owners=(); sleep 0.2; }

# The ways to paste into the box at $1 $2.
paste_ctrl_v()     { click "$1" "$2"; xdotool key ctrl+v; sleep 0.4; }
paste_shift_ins()  { click "$1" "$2"; xdotool key shift+Insert; sleep 0.4; }
paste_menu()       { click "$1" "$2"; click "$1" "$2" 3; xdotool key p; sleep 0.3; xdotool key Escape; sleep 0.3; }
paste_middle()     { click "$1" "$2" 2; sleep 0.3; }

# --- 1. Pastes ---------------------------------------------------------------------------------
paste_dir="$work/paste"
mkdir "$paste_dir"
start "$paste_dir"
window_id Corvelle >/dev/null
sleep 0.5
# The crash as reported: typed text in 内容2, an owner that has gone, Ctrl+V in 内容1.
click "${content2[@]}"
type_text "typed before"
for owner in no_owner no_text exits_midway; do
  for way in paste_ctrl_v paste_shift_ins paste_menu paste_middle; do
    selection=clipboard
    [ "$way" = paste_middle ] && selection=primary
    "$owner" "$selection"
    # An owner that exits midway may or may not have handed its text over: its own box.
    if [ "$owner" = exits_midway ]; then "$way" "${subject1[@]}"; else "$way" "${content1[@]}"; fi
    alive "$way with $owner"
    drop_owners
  done
done
# A live owner's text is pasted.
live clipboard
paste_ctrl_v "${content3[@]}"
drop_owners
alive "a paste from a live owner"
click 8880 180 # 終了
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || { echo "the program ended with an error" >&2; exit 1; }
app=
/usr/bin/python3 "$check" "$paste_dir/data.xls" 73:11="typed before" 73:10="" 73:12="貼付"

# --- 2. The recovery journal -------------------------------------------------------------------
# Types into three boxes and kills the program before anything is stored.
type_and_kill() {
  start "$1"
  window_id Corvelle >/dev/null
  sleep 0.5
  click "${schedule[@]}"; type_text "遠足の準備"
  click "${content1[@]}"; type_text "かけ算の復習"
  click "${impressions[@]}"; type_text "よく晴れた"
  sleep 3 # a pause in typing, then at most a second until the journal is on disk (slack for a busy machine)
  kill_program
  [ -f "$1/.data.xls.recovery" ] || { echo "no journal after the kill" >&2; exit 1; }
}
# Starts again and answers the question with the keys given. The question is the first window
# (its title is Corvelle too); keys sent before it has the input focus are lost, so they are sent
# again, to the focused question, until the answer has dealt with the journal.
answer() {
  local id
  start "$1"
  id=$(window_id Corvelle)
  for _ in 1 2 3 4 5; do
    sleep 0.5
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key "${@:2}"
    for _ in $(seq 30); do [ -e "$1/.data.xls.recovery" ] || break 2; sleep 0.1; done
  done
  [ ! -e "$1/.data.xls.recovery" ] || { echo "the question was not answered" >&2; exit 1; }
  sleep 0.5
  alive "the start after the question"
}
finish() {
  click 8880 180 # 終了
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app" || { echo "the program ended with an error" >&2; exit 1; }
  app=
}

restore_dir="$work/restore"
mkdir "$restore_dir"
type_and_kill "$restore_dir"
answer "$restore_dir" Return
# Stored at start, before anything else.
/usr/bin/python3 "$check" "$restore_dir/data.xls" 73:1="遠足の準備" 73:10="かけ算の復習" 73:17="よく晴れた"
[ ! -e "$restore_dir/.data.xls.recovery" ] || { echo "the journal is still there after 復元" >&2; exit 1; }
finish
[ ! -e "$restore_dir/.data.xls.recovery" ] || { echo "a journal is left after a clean exit" >&2; exit 1; }

discard_dir="$work/discard"
mkdir "$discard_dir"
start "$discard_dir" # a first run makes data.xls
window_id Corvelle >/dev/null
sleep 0.5
finish
cp "$discard_dir/data.xls" "$work/before.xls"
type_and_kill "$discard_dir"
answer "$discard_dir" Tab space
cmp "$discard_dir/data.xls" "$work/before.xls" || { echo "破棄 changed data.xls" >&2; exit 1; }
[ ! -e "$discard_dir/.data.xls.recovery" ] || { echo "the journal is still there after 破棄" >&2; exit 1; }
kept=$(ls "$discard_dir"/backup/recovery-*.txt)
for text in 遠足の準備 かけ算の復習 よく晴れた; do
  grep -q "$text" "$kept" || { echo "$text is not in $kept" >&2; exit 1; }
done
finish
echo "pastes and the recovery journal: passed"
