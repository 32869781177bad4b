#!/usr/bin/env bash
# Smoke run of the real window on a virtual X server: the program starts,
# shows its window, and exits with status 0 when the window is closed from
# its title bar, and again when File > Exit is chosen. In between, the window
# is resized (the list must take the room) and walked with Tab from the list
# to Convert, whose save dialog must open.
#   xvfb_smoke.sh path/to/veldrin
# Needs xvfb (xvfb-run, xauth) and python3-xlib.
set -euo pipefail

veldrin=${1:?usage: xvfb_smoke.sh path/to/veldrin}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${VELDRIN_SMOKE_INSIDE:-}" ]; then
  export VELDRIN_SMOKE_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$veldrin"
fi

# The X helpers need Debian's python, where python3-xlib lives.
python=/usr/bin/python3
export QT_QPA_PLATFORM=xcb
# The window remembers its size and options: in a folder of this run's, never the user's.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
# A sanitizer build reports leaks of the system libraries behind xcb.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Runs veldrin, waits for its window, closes it with the helper's action
# (and its arguments) and checks the exit status.
run_once() {
  local how=$1 action=$2; shift 2
  "$veldrin" &
  local pid=$!
  local id
  if ! id=$("$python" "$here/x11_window.py" wait Veldrin 30); then
    kill "$pid" 2>/dev/null || true
    echo "xvfb_smoke: $how: the window did not appear" >&2
    return 1
  fi
  if declare -F "$action" >/dev/null; then
    "$action" "$id" "$@" || { kill "$pid" 2>/dev/null || true; return 1; }
  else
    "$python" "$here/x11_window.py" "$action" "$id" "$@"
  fi
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    echo "xvfb_smoke: $how: still running 10 s after closing" >&2
    return 1
  fi
  local status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "xvfb_smoke: $how: exit status $status" >&2
    return 1
  fi
  echo "xvfb_smoke: $how: window shown, exit status 0"
}

# Resizes the window and checks that the list took all the room it grew by,
# then tabs from the list to Convert and presses it: its dialog must open.
layout_and_keys() {
  local id=$1 before after
  before=$("$python" "$here/x11_window.py" list-size "$id")
  "$python" "$here/x11_window.py" resize "$id" +300 +200
  after=$("$python" "$here/x11_window.py" list-size "$id")
  read -r w0 h0 <<<"$before"
  read -r w1 h1 <<<"$after"
  if [ "$w1" -ne $((w0 + 300)) ] || [ "$h1" -ne $((h0 + 200)) ]; then
    echo "xvfb_smoke: the list did not grow with the window: ${w0}x${h0} -> ${w1}x${h1}" >&2
    return 1
  fi
  echo "xvfb_smoke: resized: the list went from ${w0}x${h0} to ${w1}x${h1}"
  "$python" "$here/x11_window.py" click "$id" 40 $((h1 / 2))
  # Add, Remove, compress, keep JPEG, animate, quality, encoding, Restore defaults, classes, package, smoothing, Convert
  "$python" "$here/x11_window.py" keys "$id" tab tab tab tab tab tab tab tab tab tab tab tab space
  local dialog
  if ! dialog=$("$python" "$here/x11_window.py" wait "Save File" 15); then
    echo "xvfb_smoke: Tab from the list did not reach Convert" >&2
    return 1
  fi
  echo "xvfb_smoke: Tab from the list reached Convert; its dialog opened"
  # A window under a modal dialog ignores its close button, so a person
  # closes the dialog first and waits to see it go.
  "$python" "$here/x11_window.py" keys "$dialog" escape
  if ! "$python" "$here/x11_window.py" gone "Save File" 15; then
    echo "xvfb_smoke: Escape did not close the save dialog" >&2
    return 1
  fi
  "$python" "$here/x11_window.py" close "$id"
}

run_once "title bar close" close
run_once "File > Exit" keys alt+f x
run_once "resize and Tab" layout_and_keys
