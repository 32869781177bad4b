#!/usr/bin/env bash
# bench/run.sh BUILD_DIR: the benchmark table of a release build.
# Generates the image sets once (cached in BUILD_DIR/bench-sets, rebuilt when
# the generator's pictures change), then runs bench/run.py: floor, veldrin-pack
# end to end, ratios, the ten-times-longer lists, memory on a movie of over
# 500 MB, the window's thumbnails, preview and warm conversion, the
# time and memory of --animate on a long GIF, the micro-benchmarks, how soon
# a stop ends a conversion, then the window's longest event-loop block with
# 20,000 rows (the window parts when built with Qt), then --list of hostile
# movies (bench/listing.py).
# BENCH_RUNS=N sets the runs per figure (best of N; default 5).
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
generator="$build/bench/veldrin_bench_sets"
sets="$build/bench-sets"

for tool in "$generator" "$build/bench/veldrin_floor" "$build/bench/veldrin_micro" "$build/bench/veldrin_stop_latency" \
            "$build/bench/veldrin_animated_gif" "$build/cli/veldrin-pack"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build with the release preset first" >&2; exit 1; }
done
if [ ! -x /usr/bin/time ]; then
  echo "bench: GNU time (/usr/bin/time) is missing: apt-get install time" >&2
  exit 1
fi

signature=$("$generator" --signature)
if [ ! -f "$sets/.signature" ] || [ "$(cat "$sets/.signature")" != "$signature" ]; then
  echo "bench: generating the image sets in $sets (once)"
  rm -rf "$sets"
  "$generator" "$sets"
  echo "$signature" > "$sets/.signature"  # written last: an interrupted run starts over
fi

/usr/bin/python3 "$here/run.py" "$build"
if [ -x "$build/bench/veldrin_window_latency" ]; then
  echo
  echo "== the window with 20,000 rows =="
  "$build/bench/veldrin_window_latency" 20000
fi
echo
echo "== --list of hostile movies =="
/usr/bin/python3 "$here/listing.py" "$build/cli/veldrin-pack"
