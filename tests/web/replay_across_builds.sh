#!/usr/bin/env bash
# A replay plays the same run in the browser and natively, whichever recorded it. The page plays over a
# player's link, so its screens wait for their files (and the replay with them) where the desktop's
# never do, and never at the same frames twice:
#   - the recorded whole normal run played by tools/web-run, its replay written, then played by the game
#     binary without a window and by the page again;
#   - the same run recorded by the game binary, then played by the page.
# Each play ends where its run did: question, lives, run clock, gold stamps and every split to the
# millisecond; each replay is at most 64 KB. Skipped when there is no web build.
#   tests/web/replay_across_builds.sh SITE BINARY SCRIPTS OUT
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SITE=${1:?usage: replay_across_builds.sh SITE BINARY SCRIPTS OUT}
BINARY=${2:?}
SCRIPTS=${3:?}
OUT=${4:?}
[ -f "$SITE/index.html" ] || { echo "no web build in $SITE (make web): skipped"; exit 77; }
rm -rf "$OUT" && mkdir -p "$OUT"
LINK=(--link 16,8,20)
# Recorded in the browser: played natively, and in the browser.
"$ROOT/tools/web-run" --site "$SITE" --strict "${LINK[@]}" --seed 4242 --script "$SCRIPTS/whole_run_normal.txt" \
  --state "$OUT/browser.json" --record "$OUT/browser.bwreplay"
"$BINARY" --replay "$OUT/browser.bwreplay" --headless --temp-dir "$OUT/tmp" --state "$OUT/browser-native.json"
"$ROOT/tools/web-run" --site "$SITE" --strict "${LINK[@]}" --replay "$OUT/browser.bwreplay" --state "$OUT/browser-browser.json"
# Recorded natively: played in the browser.
"$BINARY" --seed 4242 --script "$SCRIPTS/whole_run_normal.txt" --headless --data-dir "$OUT/native-data" \
  --temp-dir "$OUT/tmp" --state "$OUT/native.json" --record "$OUT/native.bwreplay" >/dev/null
"$ROOT/tools/web-run" --site "$SITE" --strict "${LINK[@]}" --replay "$OUT/native.bwreplay" --state "$OUT/native-browser.json"
python3 - "$OUT" <<'PY'
import json, os, sys
out = sys.argv[1]
def state(name): return json.load(open(os.path.join(out, name + '.json')))
where = {'browser': 'in the browser', 'native': 'natively'}
bad = []
for recorded in ('browser', 'native'):
    run = state(recorded)
    size = os.path.getsize(os.path.join(out, recorded + '.bwreplay'))
    print(f'the whole normal run recorded {where[recorded]}: a replay of {size} bytes')
    if run['scene'] != 'gamecomplete': bad.append(recorded); print(f'the run recorded {where[recorded]} ended on', run['scene'])
    if size > 64 * 1024: bad.append(recorded); print('over 64 KB')
for recorded, played in (('browser', 'native'), ('browser', 'browser'), ('native', 'browser')):
    run, replayed = state(recorded), state(recorded + '-' + played)
    for k in ('scene', 'question', 'lives', 'time', 'goldStampCount', 'splits', 'settings'):
        if run[k] != replayed[k]:
            bad.append(k)
            print(f'recorded {where[recorded]}, played {where[played]}: {k} {run[k]!r}, played {replayed[k]!r}')
sys.exit(1 if bad else 0)
PY
