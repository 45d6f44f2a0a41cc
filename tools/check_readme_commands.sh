#!/usr/bin/env bash
# Checks that the README's examples run the programs its own build makes.
#
#   bash tools/check_readme_commands.sh [README [ROOT]]
#
# The README's build is the first `cmake -S . -B DIR` in its code blocks.  Every shell
# command in a fenced or indented code block that starts with build/, ./build/ or xvfb-run
# must name a program, and every build/ path in such a command (also one inside quotes, as
# in "$PWD/build/.../zornet xboard") must lie in DIR and be an executable that the build
# made there.  Run it after that build: .ci/run does, after its Release build, which uses
# the same directory.  The commands run from ROOT, the top of the clone by default.  Exits 1
# on any command that fails, 2 when the README names no build or it was not made.
set -euo pipefail
readme=$(realpath "${1:-$(dirname "$0")/../README.md}")
cd "${2:-$(dirname "$0")/..}"

# The shell lines of the code blocks: fenced blocks whole, indented blocks (four blanks,
# after a blank line or another such line) without their indentation, continuation lines
# ending in a backslash joined, a leading "$ " prompt dropped.
code_lines() {
    awk '
        /^```/ { fenced = !fenced; prev_blank = 0; next }
        fenced { emit($0); prev_blank = 0; next }
        /^    / && (prev_blank || indented) { indented = 1; line = $0; sub(/^    /, "", line); emit(line); next }
        { indented = 0; prev_blank = ($0 ~ /^[[:space:]]*$/) }
        function emit(text) {
            if (pending != "") { text = pending " " text; pending = "" }
            if (text ~ /\\$/) { sub(/\\$/, "", text); pending = text; return }
            sub(/^\$ /, "", text)
            print text
        }
    ' "$1"
}

build_dir=$(code_lines "$readme" | grep -o -m1 -E 'cmake -S \. -B [^ ]+' | awk '{ print $NF }' || true)
if [ -z "$build_dir" ]; then
    echo "$readme: no build command (cmake -S . -B DIR) in a code block"
    exit 2
fi
build_dir=${build_dir#./}
echo "the README's build directory: $build_dir"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "$build_dir is no build tree: run the README's build first"
    exit 2
fi

# Prints the build tree nested inside the README's that holds a path (build/release inside
# build, say), and succeeds only when there is one: its programs are no part of the build.
nested_tree() {
    local dir
    dir=$(dirname "$1")
    while [ "$dir" != "$build_dir" ] && [ "$dir" != . ] && [ "$dir" != / ]; do
        if [ -f "$dir/CMakeCache.txt" ]; then
            echo "$dir"
            return 0
        fi
        dir=$(dirname "$dir")
    done
    return 1
}

bad=0
checked=0
while IFS= read -r line; do
    # One command at a time: split at the shell's separators.
    while IFS= read -r command; do
        command=$(sed -E 's/^[[:space:](]*//; s/^time[[:space:]]+\(?//' <<<"$command")
        case "$command" in
        build/* | ./build/* | xvfb-run*) ;;
        *) continue ;;
        esac
        checked=$((checked + 1))
        paths=$(grep -o -E '(\./)?build/[A-Za-z0-9_./-]+' <<<"$command" || true)
        if [ -z "$paths" ]; then
            echo "NAMES NO PROGRAM OF THE BUILD: $command"
            bad=1
            continue
        fi
        for path in $paths; do
            path=${path#./}
            if [ "${path#"$build_dir"/}" = "$path" ]; then
                echo "NOT IN $build_dir/: $path in: $command"
                bad=1
            elif other_tree=$(nested_tree "$path"); then
                echo "IN ANOTHER BUILD TREE ($other_tree): $path in: $command"
                bad=1
            elif [ ! -f "$path" ] || [ ! -x "$path" ]; then
                echo "NOT MADE BY THE BUILD: $path in: $command"
                bad=1
            fi
        done
    done < <(sed -E 's/(&&|\|\||;|\|)/\n/g' <<<"$line")
done < <(code_lines "$readme")

if [ "$bad" -ne 0 ]; then
    echo "README commands: FAILED"
    exit 1
fi
echo "README commands: all $checked that run a built program name one the build makes"
