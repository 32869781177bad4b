#!/usr/bin/env bash
# The quick start: installs what is missing (make included), then runs a make
# target: `bash scripts/bootstrap.sh run` or `bash scripts/bootstrap.sh test`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
exec make "$@"
