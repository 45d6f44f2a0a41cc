#!/usr/bin/env bash
# Checks the include graph between folders: every include of the engine points
# down the floors (common, position, eval, search, book, notation, frontend),
# tools and tests sit on top, and nothing under common/ includes anything
# outside it.  Calls that must go up are declared in common/ports.h.  Prints
# the folder graph and exits 1 on any include that points up or sideways.
set -euo pipefail
cd "$(dirname "$0")/.."

floors=(common position eval search book notation frontend tools tests)
level() {
  local i
  for i in "${!floors[@]}"; do [ "${floors[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

bad=0
declare -A edges=()
for file in $(git ls-files '*.cpp' '*.h'); do
  from=${file%%/*}
  [ "$(level "$from")" -ge 0 ] || continue
  while IFS= read -r target; do
    to=${target%%/*}
    [ "$to" = "$from" ] && continue
    edges["$from -> $to"]=1
    lf=$(level "$from"); lt=$(level "$to")
    if [ "$lt" -lt 0 ] || { [ "$from" != tests ] && [ "$from" != tools ] && [ "$lt" -gt "$lf" ]; }; then
      echo "UP: $file includes $target"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done

echo "floors, bottom first: ${floors[*]}"
for from in "${floors[@]}"; do
  targets=()
  for to in "${floors[@]}"; do [ -n "${edges["$from -> $to"]:-}" ] && targets+=("$to"); done
  echo "  $from -> ${targets[*]:-(nothing)}"
done
if [ "$bad" -ne 0 ]; then
  echo "include graph: FAILED"
  exit 1
fi
echo "include graph: every include points down"
