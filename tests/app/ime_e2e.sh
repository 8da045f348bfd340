#!/usr/bin/env bash
# Japanese input through a real input method (ibus with mozc) in the built program, in a real X
# server without a window manager: romaji typed into the schedule box is left composing (こくご),
# a click moves to the attendance box, "a" Return enters あ there, and "終了" stores the day.
# The composing text must be entered once, in the schedule box, and the attendance box must hold
# only あ. An independent reader (xlrd) checks data.xls.
#
# The input method's server refuses to run as root, so as root the session bus, ibus and the
# program run as the unprivileged user nobody, with a home in a temporary folder. Skips (77)
# when something needed is missing or ibus cannot start.
# Usage: ime_e2e.sh CORVELLE XLRD_DUMP_HELPER
set -euo pipefail
program=$1
check=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb xdotool faketime dbus-run-session ibus-daemon ibus setsid /usr/bin/python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -f /usr/share/ibus/component/mozc.xml ] || skip "the mozc engine for ibus (ibus-mozc) is missing"

work=$(mktemp -d)
chmod 755 "$work"
source "$(dirname "$0")/xserver.sh"
session=
cleanup() {
  # Everything the input method started (mozc's server outlives its engine) is in one session.
  [ -n "$session" ] && pkill -KILL -s "$session" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The user the session runs as, and a copy of the program that user can surely run.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is missing"
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
mkdir -p "$work/home/.config/mozc" "$work/run" "$work/data" "$work/out"
# mozc starts with Japanese input on. (A teacher turns it on with Zenkaku_Hankaku; xdotool sends
# that key through a keycode it maps for the moment, which the input method now and then misses.)
cat >"$work/home/.config/mozc/ibus_config.textproto" <<'CONFIG'
engines {
  name: "mozc-jp"
  longname: "Mozc"
  layout: "default"
  layout_variant: ""
  layout_option: ""
  rank: 80
}
active_on_launch: True
CONFIG
cp "$program" "$work/corvelle"
chmod 700 "$work/run"
[ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$work/home" "$work/run" "$work/data" "$work/out"

start_x_server

# Runs as the unprivileged user inside its own session bus: the ibus daemon with mozc, then the
# program. Reports through files in $work/out: ibus-failed (with the reason) or the program's status.
inner='
set -u
ibus-daemon --panel=disable --emoji-extension=disable --replace >"$WORK/out/ibus.log" 2>&1 &
for _ in $(seq 50); do ibus list-engine >/dev/null 2>&1 && break; sleep 0.2; done
ibus list-engine >/dev/null 2>&1 || { echo "ibus-daemon did not start" >"$WORK/out/ibus-failed"; exit 0; }
ibus engine mozc-jp >/dev/null 2>&1
[ "$(ibus engine 2>/dev/null)" = mozc-jp ] || { echo "ibus cannot use the mozc engine" >"$WORK/out/ibus-failed"; exit 0; }
IBUS_ADDRESS=$(ibus address) || { echo "no ibus address" >"$WORK/out/ibus-failed"; exit 0; }
export IBUS_ADDRESS QT_IM_MODULE=ibus
faketime "2002-06-12 10:00:00" "$WORK/corvelle" --data-dir "$WORK/data" >"$WORK/out/program.log" 2>&1
echo $? >"$WORK/out/program-status"
'
# libfaketime is preloaded ahead of the sanitizer runtime: tell ASan that is fine.
setsid env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" WORK="$work" DISPLAY="$display" \
  NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96 \
  ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
  "${run_as[@]}" dbus-run-session -- bash -c "$inner" >"$work/session.log" 2>&1 &
session=$!

# Waits for the day window (or for ibus to give up) and prints its client origin "X Y".
id=
for _ in $(seq 150); do
  [ -f "$work/out/ibus-failed" ] && skip "$(cat "$work/out/ibus-failed")"
  if ! kill -0 "$session" 2>/dev/null && [ ! -f "$work/out/program-status" ]; then
    skip "the session bus did not start: $(head -c 300 "$work/session.log")"
  fi
  id=$(xdotool search --onlyvisible --name '^Corvelle( |$)' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "no day window" >&2; cat "$work/session.log" "$work/out/ibus.log" "$work/out/program.log" >&2 2>/dev/null; exit 1; }
read -r x y < <(xdotool getwindowgeometry "$id" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
# Clicks at a point given in twips from the window's client origin.
click() {
  xdotool mousemove $((x + ($1 + 7) / 15)) $((y + ($2 + 7) / 15)) click 1
  sleep 0.5
}

# The day window opens on 2002-06-12. Schedule box (Text1) at 360,3720 (2175 × 1935 twips);
# attendance box (Text2) at 360,6840 (2175 × 1695); "終了" at 8280,0 (1215 × 375).
click 1400 4600
sleep 0.5
# Romaji left composing as こくご (mozc starts with Japanese input on, see above).
xdotool type --delay 80 kokugo
sleep 0.5
click 1400 7600
xdotool type --delay 80 a
sleep 0.3
xdotool key Return
sleep 0.5
click 8880 180

for _ in $(seq 100); do [ -f "$work/out/program-status" ] && break; sleep 0.1; done
[ -f "$work/out/program-status" ] || { echo "the program did not end after 終了" >&2; exit 1; }
[ "$(cat "$work/out/program-status")" = 0 ] || { echo "the program ended with an error" >&2; cat "$work/out/program.log" >&2; exit 1; }

# Day 73 (2002-06-12) is row 74 (73 as xlrd counts); schedule column 2, attendance column 19.
/usr/bin/python3 "$check" "$work/data/data.xls" 73:1="こくご" 73:18="あ"
