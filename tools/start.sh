#!/usr/bin/env bash
# Installs what is missing, builds Corvelle, installs it into ~/Corvelle/ (outside the checkout,
# so that nothing done to the checkout can reach the diary) and starts it. The program keeps its
# data.xls beside it there. Only the program is replaced; data.xls and everything else in
# ~/Corvelle/ stay as they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/packages.sh"
install_missing "${RUN_PACKAGES[@]}"

build="$top/build/release"
log="$top/build/start.log"
mkdir -p "$top/build"
echo "Building Corvelle (log: $log)"
if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVELLE_TESTS=OFF \
       && cmake --build "$build" --target corvelle -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "The build failed (the whole log: $log)." >&2
  exit 1
fi

home="${HOME:?}/Corvelle"
mkdir -p "$home"
# A rename, so that a copy of the program that is still running is not disturbed.
install -m 0755 "$build/bin/corvelle" "$home/.corvelle.new"
mv -f "$home/.corvelle.new" "$home/corvelle"

# Earlier versions kept the diary in Corvelle/ inside the checkout: copy it over once, and leave
# the old files where they are.
old="$top/Corvelle"
absent() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
if [ -f "$old/data.xls" ] && absent "$home/data.xls"; then
  for f in data.xls nikki.xls; do
    if [ -f "$old/$f" ] && absent "$home/$f"; then cp -p "$old/$f" "$home/$f"; fi
  done
  echo "Copied the diary from $old (left there as it was)."
fi

data="$home"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -d | --data-dir) data=${args[i + 1]:-} ;;
    --data-dir=*) data=${args[i]#*=} ;;
  esac
done
data=$(realpath -m "$data")

echo "Program:        $home/corvelle"
if [ -e "$data/data.xls" ]; then
  echo "Diary:          $data/data.xls"
else
  echo "Diary:          $data/data.xls (made when the program starts)"
fi
echo "Start it again: $home/corvelle"
exec "$home/corvelle" "$@"
