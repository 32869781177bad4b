#!/usr/bin/env bash
# Installs the Debian packages Veldrin builds, tests and runs with.
# Idempotent: asks apt only for what is missing, so a second run is quick.
# Works as root, or as a normal user through sudo.
#   scripts/install-deps.sh                   install what is missing
#   scripts/install-deps.sh --check [GROUP]   only say what is missing (status 1), install nothing;
#                                             with GROUPs (build test bench package tools), only theirs
set -euo pipefail

declare -A groups=(
  # The window and veldrin-pack.
  [build]="make cmake ninja-build g++ pkg-config
           zlib1g-dev libpng-dev libturbojpeg0-dev libgif-dev liblcms2-dev libicu-dev libzip-dev
           qt6-base-dev libgl-dev"
  # The suite, the movie read back by another parser and compiled against by
  # Haxe, the window under Xvfb.
  [test]="libgtest-dev libgmock-dev python3 python3-yaswfp xvfb xauth python3-xlib haxe"
  [bench]="libbenchmark-dev time"
  # The .deb and its checks.
  [package]="dpkg-dev file lintian desktop-file-utils"
  # The clang build, sanitizers, fuzzing and the lint checks.
  [tools]="clang libclang-rt-14-dev clang-format clang-tidy"
)

check_only=0
if [ "${1:-}" = "--check" ]; then
  check_only=1
  shift
fi
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(build test bench package tools)
packages=()
for group in "${wanted[@]}"; do
  [ -n "${groups[$group]:-}" ] || { echo "install-deps: no group named $group (build test bench package tools)" >&2; exit 2; }
  read -ra more <<<"$(echo ${groups[$group]})"
  packages+=("${more[@]}")
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ $check_only -eq 1 ]; then
  echo "veldrin: missing Debian packages: ${missing[*]}; install them with: make deps (or bash scripts/bootstrap.sh)" >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
