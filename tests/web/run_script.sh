#!/usr/bin/env bash
# One recorded script in the browser (tools/web-run --strict: no console error, nothing asked of any
# other machine), skipped when there is no web build.
#   tests/web/run_script.sh SITE SCRIPT [web-run options...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SITE=${1:?usage: run_script.sh SITE SCRIPT [options]}
SCRIPT=${2:?usage: run_script.sh SITE SCRIPT [options]}
shift 2
[ -f "$SITE/index.html" ] || { echo "no web build in $SITE (make web): skipped"; exit 77; }
exec "$ROOT/tools/web-run" --site "$SITE" --strict --script "$SCRIPT" "$@"
