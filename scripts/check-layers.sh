#!/usr/bin/env bash
# Checks the include directions (docs/architecture.md). Prints each include
# that breaks a rule; the exit status is the number of breaches (capped at 1).
#
# The rules:
# - A layer includes only its own headers and those of the layers it stands
#   on directly (the table below).
# - Inside ui/qt, only main.cpp and main_window.cpp include the window
#   (main_window.h): the other parts report through signals, never by
#   calling it.
# - tests/<layer>/ includes that layer and every layer beneath it, directly
#   or not, plus the shared helpers (tests/*.h) and headers of its own folder.
#   tests/reader also builds movies with the packer to read them back.
# - bench/ and fuzz/ include whatever they exercise, but not the window
#   (ui/qt), except the window's own benchmarks in bench/qt.
# - Only ui/qt, and what drives the window (tests/ui/qt, bench/qt), includes Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the project folders its sources may include from, besides its own.
declare -A allowed=(
  [base]=""
  [encoder]="base"
  [imaging]="base"
  [packer]="base encoder imaging"
  [conversion]="base imaging packer"
  [ui/model]="base conversion"
  [ui/qt]="base conversion ui/model"
  [reader]="base"
  [cli]="base conversion reader"
)
every_layer="${!allowed[*]}"

# The layers beneath the given ones, directly or through others, and themselves.
beneath() {
  local -A seen=()
  local todo=("$@") layer
  while [ ${#todo[@]} -gt 0 ]; do
    layer=${todo[0]}
    todo=("${todo[@]:1}")
    [ -n "${seen[$layer]:-}" ] && continue
    seen[$layer]=1
    read -ra more <<<"${allowed[$layer]}"
    todo+=("${more[@]}")
  done
  echo "${!seen[@]}"
}

status=0

# check WHO PERMITTED PATHSPEC...: every quoted include in the files the
# pathspecs name comes from a permitted folder. A bare name ("hex.h") must be
# a header beside the file, or for tests one of the shared helpers.
check() {
  local who=$1 permitted=$2 line file target folder ok
  shift 2
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    folder=$(dirname "$target")
    ok=0
    if [ "$folder" = "." ]; then
      [ -f "$(dirname "$file")/$target" ] && ok=1
      [[ $file == tests/* && -f tests/$target ]] && ok=1
    else
      for p in $permitted; do
        [ "$folder" = "$p" ] && ok=1
      done
    fi
    if [ $ok -eq 0 ] && [ "$folder" = "." ]; then
      echo "check-layers: $file includes \"$target\", which is no header beside it (nor a tests/*.h helper)"
      status=1
    elif [ $ok -eq 0 ]; then
      echo "check-layers: $file includes \"$target\"; $who may include only from: $permitted"
      status=1
    fi
  done < <(git grep -nE '^#include "' -- "$@" || true)
}

for layer in "${!allowed[@]}"; do
  check "$layer" "$layer ${allowed[$layer]}" "$layer/*.h" "$layer/*.cpp"
done

# Parts of the window that include the window itself point back up.
while IFS= read -r file; do
  case $file in
    ui/qt/main.cpp | ui/qt/main_window.cpp) ;;
    *)
      echo "check-layers: $file includes \"ui/qt/main_window.h\"; inside ui/qt only main.cpp and main_window.cpp may"
      status=1
      ;;
  esac
done < <(git grep -lE '^#include "ui/qt/main_window.h"' -- 'ui/qt/*' || true)

for layer in "${!allowed[@]}"; do
  permitted=$(beneath "$layer")
  [ "$layer" = reader ] && permitted=$(beneath reader packer)
  check "tests/$layer" "$permitted" "tests/$layer/*.h" "tests/$layer/*.cpp"
done
check "tests/*.h" "base" ':(glob)tests/*.h'

without_window=$(tr ' ' '\n' <<<"$every_layer" | grep -vx ui/qt | xargs)
check "fuzz" "$without_window" 'fuzz/*.h' 'fuzz/*.cpp'
check "bench" "$without_window" 'bench/*.h' 'bench/*.cpp' ':!bench/qt'
check "bench/qt" "$every_layer" 'bench/qt/*.h' 'bench/qt/*.cpp'

# The window's tests and its benchmarks (bench/qt) drive it through Qt too.
qt=$(git grep -lE '^#include <Q' -- '*.h' '*.cpp' ':!ui/qt' ':!tests/ui/qt' ':!bench/qt' || true)
if [ -n "$qt" ]; then
  echo "check-layers: Qt is included outside ui/qt:" $qt
  status=1
fi
exit $status
