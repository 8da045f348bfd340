#!/usr/bin/env bash
# The Debian package depends on every font the program draws with: each family the code names
# (setFamilies and insertSubstitutions lists in the window kit and the print documents) is
# found with fontconfig, its file's Debian package with dpkg -S, and that package must be in
# the Depends line of the .deb.
#
# usage: fonts_check.sh PACKAGE.deb SOURCE_DIR...
set -euo pipefail
deb=$1
shift
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/[|].*//; s/\(.*\)//; s/^ +//; s/ +$//')
families=$(python3 - "$@" <<'PY'
import pathlib, re, sys
found = set()
for folder in sys.argv[1:]:
    for path in sorted(pathlib.Path(folder).rglob("*.cpp")):
        text = path.read_text(encoding="utf-8")
        # setFamilies({...}) and insertSubstitutions(name, {...}): the families in the braces.
        for names in re.findall(r"(?:setFamilies|insertSubstitutions)\s*\([^;{]*\{([^}]*)\}", text, re.S):
            found |= set(re.findall(r'QStringLiteral\("([^"]+)"\)', names))
print("\n".join(sorted(found)))
PY
)
[ -n "$families" ] || { echo "no font family found in $*"; exit 1; }
status=0
while IFS= read -r family; do
  files=$(fc-list ":family=$family" file | sed 's/: *$//')
  if [ -z "$files" ]; then
    echo "$family: no font of this family is installed here"
    status=1
    continue
  fi
  package=$(dpkg -S "$(head -n1 <<<"$files")" 2>/dev/null | head -n1 | cut -d: -f1) || true
  # A font file reached through a link (the fonts' alternatives) belongs to the link's target.
  [ -n "$package" ] || package=$(dpkg -S "$(readlink -f "$(head -n1 <<<"$files")")" | head -n1 | cut -d: -f1)
  if grep -qxF "$package" <<<"$depends"; then
    echo "$family: $package (in Depends)"
  else
    echo "$family: $package is missing from the package's Depends"
    status=1
  fi
done <<<"$families"
exit $status
