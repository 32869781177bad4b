#!/usr/bin/env bash
# Builds one libFuzzer target (preset fuzz) and runs it for a given time:
#   fuzz/run.sh TARGET SECONDS [more libFuzzer options]
# TARGET is fuzz_imaging, fuzz_import, fuzz_png, fuzz_jpeg, fuzz_gif, fuzz_swf or
# fuzz_lists.
# Seeds are copied from the conformance images (VELDRIN_CORPUS_DIR, by default
# tests/corpus) and the test fixtures with embedded colour profiles at every
# run; fuzz_swf's seeds are movies veldrin-pack packs from those images, plain
# and compressed, whole and cut short, and the small bombs in fuzz/seeds/swf;
# fuzz_lists's are the small lists in fuzz/seeds/lists. What the fuzzer finds stays in
# build/fuzz/corpus/TARGET for the next run; crashing inputs are written to
# build/fuzz/artifacts/TARGET/ and end the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: fuzz/run.sh TARGET SECONDS [libFuzzer options]"
target=${1:?$usage}
seconds=${2:?$usage}
shift 2
images=${VELDRIN_CORPUS_DIR:-$PWD/tests/corpus}
build=build/fuzz

# Seed folders, how many signature bytes the target puts in front itself
# (they are cut off the seeds), and the dictionaries.
case "$target" in
  fuzz_imaging|fuzz_import) folders="pngsuite jpeg gif" cut=0 dicts="png jpeg gif" ;;
  fuzz_png)  folders=pngsuite cut=8 dicts=png ;;
  fuzz_jpeg) folders=jpeg     cut=3 dicts=jpeg ;;
  fuzz_gif)  folders=gif      cut=4 dicts=gif ;;
  fuzz_swf)  folders=""       cut=0 dicts=swf ;;
  fuzz_lists) folders=""      cut=0 dicts=lists ;;
  *) echo "fuzz/run.sh: unknown target '$target'" >&2; echo "$usage" >&2; exit 2 ;;
esac

# Movies of a few small conformance images (the empty one too), each also cut
# at a few points: the reader's refusals start from real structure.
pack_movies() {
  local out=$1 pack=$build/cli/veldrin-pack
  cmake --build --preset fuzz --target veldrin-pack >/dev/null
  local sets=("" "pngsuite/basn6a08.png" "pngsuite/basi3p02.png gif/transparent.gif"
              "jpeg/hopper.jpg pngsuite/tbwn3p08.png gif/chi.gif")
  local n=0
  for set in "${sets[@]}"; do
    local paths=()
    for image in $set; do paths+=("$images/$image"); done
    for flags in "" "-c"; do
      n=$((n + 1))
      local movie=$out/movie$n.swf
      ASAN_OPTIONS=detect_leaks=0 "$pack" --quiet -q 30 $flags -o "$movie" "${paths[@]}"
      local size
      size=$(stat -c %s "$movie")
      for at in 8 30 $((size / 2)) $((size - 1)); do
        [ "$at" -lt "$size" ] && head -c "$at" "$movie" > "$out/movie$n-cut$at.swf"
      done
    done
  done
}

[ -f "$build/build.ninja" ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target"

seeds=$build/seeds/$target
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus/$target" "$build/artifacts/$target" "$build/dict"
for folder in $folders; do
  for image in "$images/$folder"/*; do
    case "$image" in
      *.png|*.jpg|*.jpeg|*.gif) tail -c "+$((cut + 1))" "$image" > "$seeds/$(basename "$image")" ;;
    esac
  done
done
# Embedded colour profiles, which no conformance image carries (made by
# tests/fixtures/make_fixtures.py).
for image in tests/fixtures/profile_*; do
  case "$target:$image" in
    fuzz_png:*.png|fuzz_jpeg:*.jpg|fuzz_imaging:*|fuzz_import:*)
      tail -c "+$((cut + 1))" "$image" > "$seeds/$(basename "$image")" ;;
  esac
done
# Animated GIFs: every disposal, transparency over earlier frames, local
# tables, interlacing, frames off the screen (tests/fixtures/animated).
for image in tests/fixtures/animated/*.gif; do
  case "$target" in
    fuzz_gif|fuzz_imaging|fuzz_import) tail -c "+$((cut + 1))" "$image" > "$seeds/animated_$(basename "$image")" ;;
  esac
done
if [ "$target" = fuzz_swf ]; then
  pack_movies "$seeds"
  # Small bombs (fuzz/seeds/make_swf_seeds.py): a reader that held what they
  # inflate to would pass the memory limit below.
  cp fuzz/seeds/swf/*.swf "$seeds/"
fi
# The reader streams what it inflates: its limit is far below the others'.
rss=2048
[ "$target" = fuzz_swf ] && rss=512
if [ "$target" = fuzz_lists ]; then
  cp fuzz/seeds/lists/* "$seeds/"
fi
if [ -z "$(ls -A "$seeds")" ]; then
  echo "fuzz/run.sh: no seed images under $images" >&2
  exit 1
fi
dict=$build/dict/$target.dict
for d in $dicts; do cat "fuzz/dict/$d.dict"; done > "$dict"

# Leaks count as findings; UB stops the run like a crash does.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/$target" \
  -max_total_time="$seconds" -max_len=131072 -rss_limit_mb="$rss" -timeout=25 \
  -dict="$dict" -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 \
  "$@" "$build/corpus/$target" "$seeds"
