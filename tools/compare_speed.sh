#!/usr/bin/env bash
# Compares the speed of the current tree with an older commit, or of any two builds.
#
#   bash tools/compare_speed.sh [-p pairs] [-c core] [-d depth] [-t wall|cpu] [-n newer] <older>
#
# <older> and <newer> (the -n option; by default the current tree, built in build/release) are
# each a commit, built (Release) in a temporary worktree beside the current tree, or a build
# directory that already holds zornet-bench and zornet-perft (a profile-guided build, say).
# Then runs zornet-bench and `zornet-perft startpos 5` of the old and the new build
# alternately on one pinned core, <pairs> times (7 by default; the order within a pair
# alternates).  Each pair gives a speed ratio old time / new time, from the times the tools
# print themselves (-t wall, the default) or from the processor time of each run (-t cpu:
# user and system seconds, which other work on the same core does not stretch); the median
# of each kind is printed last.  Absolute speeds vary from run to run on a shared machine,
# ratios of runs taken side by side hold.
# The node counts of both builds must agree (the bench signature and the perft count):
# a difference fails the run.
set -euo pipefail

pairs=7
core=2
depth=9
clock=wall
newer=
while getopts "p:c:d:t:n:" opt; do
    case "$opt" in
    p) pairs=$OPTARG ;;
    c) core=$OPTARG ;;
    d) depth=$OPTARG ;;
    t) clock=$OPTARG ;;
    n) newer=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ] || { [ "$clock" != wall ] && [ "$clock" != cpu ]; }; then
    echo "usage: bash tools/compare_speed.sh [-p pairs] [-c core] [-d depth] [-t wall|cpu] [-n newer] <older>" >&2
    exit 2
fi
older=$1

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi # the machine is shared: six jobs at most

trees=()
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zornet-speed.XXXXXX")
cleanup() {
    local tree
    for tree in "${trees[@]}"; do
        git worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

build() {
    cmake -S "$1" -B "$1/$2" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$1/$2" -j "$jobs" --target zornet-bench zornet-perft >/dev/null
}
# Sets the variable named by $3 to the directory of one side's tools: a build directory as it
# is, or a commit built in a temporary worktree.
tools_of() {
    if [ -x "$1/zornet-bench" ] && [ -x "$1/zornet-perft" ]; then
        echo "using the build in $1"
        printf -v "$3" "%s" "$(cd "$1" && pwd)"
        return
    fi
    local tree
    tree=$(mktemp -d "${TMPDIR:-/tmp}/zornet-$2.XXXXXX")
    trees+=("$tree")
    echo "building $1 in $tree"
    git worktree add --detach --quiet "$tree" "$1"
    build "$tree" build/release
    printf -v "$3" "%s" "$tree/build/release"
}
tools_of "$older" old old_bin
if [ -n "$newer" ]; then
    tools_of "$newer" new new_bin
else
    echo "building the current tree"
    build "$root" build/release
    new_bin=$root/build/release
fi

pin() { taskset -c "$core" "$@"; }

# Runs a command pinned, its output in $scratch/out and $scratch/err; prints its user and
# system seconds together.
timed_run() {
    local TIMEFORMAT='%3U %3S'
    { time pin "$@" >"$scratch/out" 2>"$scratch/err"; } 2>&1 | awk '{ printf "%.3f\n", $1 + $2 }'
}
# Prints "<time> <nodes>" of one bench run (the search time the bench reports, or its processor time).
bench_run() {
    local cpu
    cpu=$(timed_run "$1/zornet-bench" -d "$depth")
    awk -v clock="$clock" -v cpu="$cpu" '/^Total:/ { t = $(NF-3) } /^Bench:/ { n = $2 }
        END { print (clock == "cpu" ? cpu : t), n }' "$scratch/out"
}
# Prints "<time> <nodes>" of one perft run (from its report on standard error, or its processor time).
perft_run() {
    local cpu
    cpu=$(timed_run "$1/zornet-perft" startpos 5)
    awk -v clock="$clock" -v cpu="$cpu" '{ print (clock == "cpu" ? cpu : $4), $1 }' "$scratch/err"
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
echo "median speed ratio (old time / new time, $clock clock), $pairs pairs on core $core:"
echo "  zornet-bench -d $depth:       $(printf "%s\n" "${bench_ratios[@]}" | median)"
echo "  zornet-perft startpos 5: $(printf "%s\n" "${perft_ratios[@]}" | median)"
