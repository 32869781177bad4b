#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every project source a build
# folder's compile_commands.json names (nothing generated: no moc output, no
# file under build/), headers included. Prints each finding once, sorted;
# the exit status is 1 when there is any.
#   tidy.sh BUILD_DIR [PATH_REGEX]   PATH_REGEX (extended, on the path inside
#                                    the repository) narrows the sources
# TIDY_JOBS sets how many run at once (2 by default).
#
# A whole run costs about 19 minutes of processor time, so each source's
# findings are kept under a hash of what clang-tidy would read: the
# preprocessed source with its comments (NOLINT lives there) and with the
# clone's own folder taken out, .clang-tidy and the tool's version. Only
# sources whose hash changed are looked at again. The cache is
# TIDY_CACHE_DIR, else veldrin-tidy beside ccache's (CCACHE_DIR), else in
# the user's cache folder (XDG_CACHE_HOME or ~/.cache), so that clones and
# branches on one machine share it; entries unused for 30 days go.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tidy.sh BUILD_DIR [PATH_REGEX]}
only=${2:-.}
root=$(pwd)
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json: configure that build first" >&2; exit 2; }
build=$(cd "$build" && pwd)

folders='base|encoder|imaging|packer|conversion|reader|cli|ui|tests|bench|fuzz'
quoted_root=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$root")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cache=${TIDY_CACHE_DIR:-${CCACHE_DIR:+$CCACHE_DIR/veldrin-tidy}}
cache=${cache:-${XDG_CACHE_HOME:-${HOME:-$build}/.cache}/veldrin-tidy}
mkdir -p "$out/preprocess" "$out/used" "$cache"

# One script per source that prints it preprocessed, as its build would see it.
/usr/bin/python3 - "$build/compile_commands.json" "$root/" "^($folders)/" "$only" "$out/preprocess" <<'EOF'
import json, re, shlex, sys
database, root, folders, only, scripts = sys.argv[1:]
seen = set()
for entry in json.load(open(database)):
    name = entry["file"]
    if not name.startswith(root) or name in seen:
        continue
    inside = name[len(root):]
    if not re.search(folders, inside) or not re.search(only, inside):
        continue
    seen.add(name)
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        else:
            kept.append(arg)
    with open(f"{scripts}/{inside.replace('/', '_')}", "w") as script:
        script.write(f"{inside}\ncd {shlex.quote(entry['directory'])} && "
                     f"{' '.join(map(shlex.quote, kept))} -E -C -o - 2>/dev/null\n")
EOF
count=$(find "$out/preprocess" -type f | wc -l)
[ "$count" -gt 0 ] || { echo "tidy: no source matches $only" >&2; exit 2; }

stamp=$( { cat .clang-tidy; clang-tidy --version; } | sha256sum | cut -c1-16)
export build out stamp cache quoted_root
tidy_one() {
  local script=$1 filter=$2 source name key
  source=$(head -1 "$script")
  name=$(basename "$script")
  # A source that does not preprocess is looked at every time, never cached.
  if tail -n +2 "$script" | bash >"$out/$name.i"; then
    key=$( { sed -E "s#$quoted_root/##g" "$out/$name.i"; echo "$stamp $source"; } | sha256sum | cut -c1-40)
  else
    key=uncached-$name
  fi
  rm -f "$out/$name.i"
  if [ ! -f "$cache/$key" ] || [[ $key == uncached-* ]]; then
    # Written beside the entry, then renamed: another run may read it.
    local part
    part=$(mktemp "$cache/.part.XXXXXX")
    clang-tidy -p "$build" --quiet --header-filter="$filter" "$source" 2>&1 |
      sed -E "s#$quoted_root/##g" >"$part" || true
    mv "$part" "$cache/$key"
  fi
  touch "$cache/$key"
  cp "$cache/$key" "$out/used/$name"
}
export -f tidy_one
start=$SECONDS
find "$out/preprocess" -type f -print0 |
  xargs -0 -P "${TIDY_JOBS:-2}" -I{} bash -c 'tidy_one "$@"' _ {} "^$quoted_root/($folders)/"

# A header's finding is reported by every source that includes it: once is enough.
findings=$(cat "$out"/used/* | grep -E "^($folders)/[^:]*:[0-9]+:[0-9]+: (warning|error): " | sort -u || true)
find "$cache" -type f -mtime +30 -delete
total=$(grep -c . <<<"$findings" || true)
echo "tidy: $count sources in $((SECONDS - start)) s, $total findings"
if [ "$total" -gt 0 ]; then
  echo "$findings"
  exit 1
fi
