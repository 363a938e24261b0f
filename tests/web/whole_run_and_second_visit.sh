#!/usr/bin/env bash
# The whole normal run in the browser, the browser killed the moment it ends, then a second visit with
# the same profile: the saved game must have come through both.
#   tests/web/whole_run_and_second_visit.sh SITE [web-run options for both visits...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SITE=${1:?usage: whole_run_and_second_visit.sh SITE [options]}
shift
[ -f "$SITE/index.html" ] || { echo "no web build in $SITE (make web): skipped"; exit 77; }
PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
"$ROOT/tools/web-run" --site "$SITE" --strict --seed 4242 --data-dir "$PROFILE" --kill-at-end \
    --script "$ROOT/tests/scripts/whole_run_normal.txt" "$@"
"$ROOT/tools/web-run" --site "$SITE" --strict --data-dir "$PROFILE" --script "$ROOT/tests/scripts/web_second_visit.txt" "$@"
