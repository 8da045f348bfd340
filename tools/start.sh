#!/usr/bin/env bash
# Installs what is missing, builds Corvelle and starts it. The program and its data.xls live
# in the folder Corvelle/ at the top of the checkout, outside the build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/packages.sh"
install_missing "${RUN_PACKAGES[@]}"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DCORVELLE_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --target corvelle -j"$(nproc)"
mkdir -p "$top/Corvelle"
install -m 0755 "$top/build/release/bin/corvelle" "$top/Corvelle/corvelle"
exec "$top/Corvelle/corvelle" "$@"
