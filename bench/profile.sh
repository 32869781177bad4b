#!/usr/bin/env bash
# bench/profile.sh BUILD_DIR SET COUNT [veldrin-pack options...]
#
# Where the time of one veldrin-pack run goes, on the first COUNT images of
# SET (photos or icons) from BUILD_DIR/bench-sets (run bench/run.sh first).
#   - time: perf samples of CPU time, kernel included (page faults show up
#     there), when perf can sample this machine;
#   - instructions: callgrind, flat by function, and inclusive for Veldrin's
#     own functions. Instruction counts do not move with the machine's load.
# The same is done for the floor on the same images, for comparison.
# Example: bash bench/profile.sh build/release photos 2 -j 1
set -euo pipefail

build=${1:?usage: bench/profile.sh BUILD_DIR SET COUNT [veldrin-pack options]}
set_name=${2:?set: photos or icons}
count=${3:?number of images}
shift 3
mapfile -t images < <(find "$build/bench-sets/$set_name" -name '*.png' | sort | head -n "$count")
[ ${#images[@]} -gt 0 ] || { echo "profile: no images in $build/bench-sets/$set_name" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pack=("$build/cli/veldrin-pack" "$@" -o "$work/out.swf" "${images[@]}")
floor=("$build/bench/veldrin_floor" "${images[@]}")

if perf record -q -o "$work/probe.data" true >/dev/null 2>&1; then
  for who in pack floor; do
    declare -n command=$who
    echo "== time, $who: perf samples by function (self), $set_name x${#images[@]} =="
    perf record -q -F 2000 -o "$work/$who.data" "${command[@]}" >/dev/null 2>&1
    perf report -i "$work/$who.data" --no-children --sort dso,sym --percent-limit 1.5 --stdio 2>/dev/null |
      grep -E '^ +[0-9]' | head -25
    echo "-- by library --"
    perf report -i "$work/$who.data" --no-children --sort dso --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -8
  done
else
  echo "(perf cannot sample here; instructions only)"
fi

if command -v valgrind >/dev/null; then
  for who in pack floor; do
    declare -n command=$who
    valgrind --tool=callgrind --callgrind-out-file="$work/$who.cg" "${command[@]}" >/dev/null 2>&1
    echo "== instructions, $who: callgrind, flat =="
    callgrind_annotate "$work/$who.cg" 2>/dev/null | grep -E '^ *[0-9,]+ \(' | head -16
  done
  echo "== instructions, pack: Veldrin's own functions, inclusive =="
  callgrind_annotate --inclusive=yes "$work/pack.cg" 2>/dev/null | grep -E '^ *[0-9,]+ \(.*veldrin::' |
    sed -E 's/\(std::[^)]*\)//g' | head -25
fi
