#!/usr/bin/env bash
# Screenshots of the window under a virtual X server at 100 % and 200 %:
# an empty list, 150 icons, a failed and a finished conversion, About, the
# preview of a soft-edged icon.
#   window_shots.sh path/to/window_shots OUTPUT_FOLDER
# Build the tool first: cmake --build --preset dev --target window_shots
set -euo pipefail

shots=${1:?usage: window_shots.sh path/to/window_shots OUTPUT_FOLDER}
out=${2:?usage: window_shots.sh path/to/window_shots OUTPUT_FOLDER}

if [ -z "${VELDRIN_SHOTS_INSIDE:-}" ]; then
  export VELDRIN_SHOTS_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$0" "$shots" "$out"
fi

export QT_QPA_PLATFORM=xcb
# Each run starts as a first run, and the user's settings stay untouched.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
QT_SCALE_FACTOR=1 "$shots" "$out" 100
QT_SCALE_FACTOR=2 "$shots" "$out" 200
