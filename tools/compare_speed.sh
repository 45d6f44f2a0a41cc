#!/usr/bin/env bash
# Compares the speed of the current tree with an older commit.
#
#   bash tools/compare_speed.sh [-p pairs] [-c core] [-d depth] <commit>
#
# Builds <commit> (Release) in a temporary worktree beside the current tree and the current
# tree itself (build/release), then runs zornet-bench and `zornet-perft startpos 5` of the
# old and the new build alternately on one pinned core, <pairs> times (7 by default; the
# order within a pair alternates).  Each pair gives a speed ratio old time / new time, from
# the times the tools print themselves; the median of each kind is printed last.  Absolute
# speeds vary from run to run on a shared machine, ratios of runs taken side by side hold.
# The node counts of both builds must agree (the bench signature and the perft count):
# a difference fails the run.
set -euo pipefail

pairs=7
core=2
depth=9
while getopts "p:c:d:" opt; do
    case "$opt" in
    p) pairs=$OPTARG ;;
    c) core=$OPTARG ;;
    d) depth=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
    echo "usage: bash tools/compare_speed.sh [-p pairs] [-c core] [-d depth] <commit>" >&2
    exit 2
fi
commit=$1

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi # the machine is shared: eight jobs at most

old_tree=$(mktemp -d "${TMPDIR:-/tmp}/zornet-old.XXXXXX")
cleanup() {
    git worktree remove --force "$old_tree" 2>/dev/null || rm -rf "$old_tree"
}
trap cleanup EXIT

echo "building $commit in $old_tree"
git worktree add --detach --quiet "$old_tree" "$commit"
build() {
    cmake -S "$1" -B "$1/$2" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$1/$2" -j "$jobs" --target zornet-bench zornet-perft >/dev/null
}
build "$old_tree" build/release
echo "building the current tree"
build "$root" build/release
old_bin=$old_tree/build/release
new_bin=$root/build/release

pin() { taskset -c "$core" "$@"; }

# Prints "<time> <nodes>" of one bench run (the search time the bench reports).
bench_run() {
    pin "$1/zornet-bench" -d "$depth" | awk '/^Total:/ { t = $(NF-3) } /^Bench:/ { n = $2 } END { print t, n }'
}
# Prints "<time> <nodes>" of one perft run (from its report on standard error).
perft_run() {
    pin "$1/zornet-perft" startpos 5 2>&1 >/dev/null | awk '{ print $4, $1 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_ratios=()
perft_ratios=()
printf "%-5s %-22s %-22s %-8s %-22s %-22s %-8s\n" pair "bench old (s, nodes)" "bench new (s, nodes)" ratio \
    "perft old (s, nodes)" "perft new (s, nodes)" ratio
for ((i = 1; i <= pairs; i++)); do
    if ((i % 2)); then
        bo=$(bench_run "$old_bin") bn=$(bench_run "$new_bin")
        po=$(perft_run "$old_bin") pn=$(perft_run "$new_bin")
    else
        bn=$(bench_run "$new_bin") bo=$(bench_run "$old_bin")
        pn=$(perft_run "$new_bin") po=$(perft_run "$old_bin")
    fi
    read -r bo_t bo_n <<<"$bo"
    read -r bn_t bn_n <<<"$bn"
    read -r po_t po_n <<<"$po"
    read -r pn_t pn_n <<<"$pn"
    if [ "$bo_n" != "$bn_n" ] || [ "$po_n" != "$pn_n" ]; then
        echo "node counts differ: bench $bo_n / $bn_n, perft $po_n / $pn_n" >&2
        exit 1
    fi
    br=$(awk -v o="$bo_t" -v n="$bn_t" 'BEGIN { printf "%.3f", o / n }')
    pr=$(awk -v o="$po_t" -v n="$pn_t" 'BEGIN { printf "%.3f", o / n }')
    bench_ratios+=("$br")
    perft_ratios+=("$pr")
    printf "%-5s %-22s %-22s %-8s %-22s %-22s %-8s\n" "$i" "$bo_t $bo_n" "$bn_t $bn_n" "$br" "$po_t $po_n" \
        "$pn_t $pn_n" "$pr"
done
echo "median speed ratio (old time / new time), $pairs pairs on core $core:"
echo "  zornet-bench -d $depth:       $(printf "%s\n" "${bench_ratios[@]}" | median)"
echo "  zornet-perft startpos 5: $(printf "%s\n" "${perft_ratios[@]}" | median)"
