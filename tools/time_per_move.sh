#!/usr/bin/env bash
# The clock benchmark: ZORNET plays an opponent (by default a second ZORNET, so that
# games last past move 40; "fairymax" for Debian's) at 40 moves in 20 seconds through
# the protocol referee, once with each colour, and this prints the time ZORNET (engine 1)
# used for each of its moves and the average of moves 1-20 and 21-40.
#
#   bash tools/time_per_move.sh [build directory, default build/release] [opponent command]
set -euo pipefail
build=${1:-build/release}
referee="$build/tests/referee/zornet-referee"
engine="$(cd "$build" && pwd)/zornet xboard"
opponent=${2:-$engine}
[ -x "$referee" ] || { echo "build first: $referee is missing" >&2; exit 2; }
dir=$(mktemp -d)
"$referee" --games 2 --tc "40 20 0" --max-plies 100 --log "$dir" "$engine" "$opponent" >"$dir/referee.out" || true
grep -E '^game [0-9]+:' "$dir/referee.out"
# The referee's "game N move times (ms):" lines hold every ply's time; ZORNET is white in
# game 1 (odd plies) and black in game 2 (even plies).
awk '
/^game [0-9]+ move times \(ms\):/ {
    game = $2; n = 0
    for (i = 6; i <= NF; i++) {
        ply = i - 5
        if ((game % 2 == 1 && ply % 2 == 1) || (game % 2 == 0 && ply % 2 == 0)) {
            n++
            printf "game %d move %d: %d ms\n", game, n, $i
            if (n <= 20) { early += $i; early_n++ } else if (n <= 40) { late += $i; late_n++ }
        }
    }
}
END {
    if (early_n) printf "moves 1-20:  %d moves, average %.0f ms\n", early_n, early / early_n
    if (late_n) printf "moves 21-40: %d moves, average %.0f ms\n", late_n, late / late_n
    if (early_n && late_n && late > 0) printf "ratio: %.2f\n", (early / early_n) / (late / late_n)
}' "$dir/referee.out"
rm -rf "$dir"
