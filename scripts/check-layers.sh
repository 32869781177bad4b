#!/usr/bin/env bash
# Checks that includes run down the layers (docs/architecture.md) and that
# only ui/qt (and what drives the window: tests/ui/qt, bench/qt) includes Qt. Prints each include that breaks the rule; the exit
# status is the number of breaches (capped at 1).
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

status=0
for layer in "${!allowed[@]}"; do
  own="$layer ${allowed[$layer]}"
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    folder=$(dirname "$target")
    ok=0
    for permitted in $own; do
      [ "$folder" = "$permitted" ] && ok=1
    done
    if [ $ok -eq 0 ]; then
      echo "check-layers: $file includes \"$target\"; $layer may include only from: $own"
      status=1
    fi
  done < <(git grep -nE '^#include "' -- "$layer/*.h" "$layer/*.cpp" || true)
done

# The window's tests and its benchmarks (bench/qt) drive it through Qt too.
qt=$(git grep -lE '^#include <Q' -- '*.h' '*.cpp' ':!ui/qt' ':!tests/ui/qt' ':!bench/qt' || true)
if [ -n "$qt" ]; then
  echo "check-layers: Qt is included outside ui/qt:" $qt
  status=1
fi
exit $status
