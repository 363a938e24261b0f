#!/usr/bin/env bash
# A replay recorded in the browser plays natively to the same run: the recorded whole normal run played
# by tools/web-run over a player's link (its screens wait for their files), its replay written, then
# played by the game binary without a window. Question, lives, run clock, gold stamps and every split
# to the millisecond agree; the replay is at most 64 KB. Skipped when there is no web build.
#   tests/web/replay_across_builds.sh SITE BINARY SCRIPTS OUT
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SITE=${1:?usage: replay_across_builds.sh SITE BINARY SCRIPTS OUT}
BINARY=${2:?}
SCRIPTS=${3:?}
OUT=${4:?}
[ -f "$SITE/index.html" ] || { echo "no web build in $SITE (make web): skipped"; exit 77; }
rm -rf "$OUT" && mkdir -p "$OUT"
"$ROOT/tools/web-run" --site "$SITE" --strict --link 16,8,20 --seed 4242 --script "$SCRIPTS/whole_run_normal.txt" \
  --state "$OUT/browser.json" --record "$OUT/browser.bwreplay"
"$BINARY" --replay "$OUT/browser.bwreplay" --headless --temp-dir "$OUT/tmp" --state "$OUT/native.json"
python3 - "$OUT" <<'PY'
import json, os, sys
out = sys.argv[1]
browser = json.load(open(os.path.join(out, 'browser.json')))
native = json.load(open(os.path.join(out, 'native.json')))
size = os.path.getsize(os.path.join(out, 'browser.bwreplay'))
print(f'the whole normal run recorded in the browser: a replay of {size} bytes')
bad = [k for k in ('scene', 'question', 'lives', 'time', 'goldStampCount', 'splits', 'settings') if browser[k] != native[k]]
for k in bad: print(f'{k}: the browser {browser[k]!r}, played natively {native[k]!r}')
if browser['scene'] != 'gamecomplete': bad.append('the run did not end'); print('the browser run ended on', browser['scene'])
if size > 64 * 1024: bad.append('size'); print('over 64 KB')
sys.exit(1 if bad else 0)
PY
