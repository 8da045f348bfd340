# An X server of the end-to-end script's own, sourced by each of them.
# start_x_server: Xvfb without a window manager on a display picked at random; sets $display and
# $xvfb (for the script's cleanup to end it) and exports DISPLAY, then waits until it answers.
start_x_server() {
  display=":$((100 + RANDOM % 800))"
  Xvfb "$display" -screen 0 1280x1024x24 -noreset -nolisten tcp &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}
