#!/bin/sh
# The Debian package holds what the game needs, unpacks into a scratch root (dpkg -x: nothing is
# installed on this machine) and the game installed there runs headless for a few frames.
# usage: package_test.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir/root" "$dir/data" "$dir/tmp"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir/pkg" >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; exit 1; }
deb=$(ls "$dir"/pkg/brainwarp3_*.deb)
dpkg-deb --field "$deb" Depends | grep -q libsdl2-ttf || { echo "the package does not depend on SDL2_ttf"; exit 1; }
dpkg -x "$deb" "$dir/root"
for f in usr/bin/brainwarp3 usr/lib/brainwarp3/brainwarp3 usr/lib/brainwarp3/assets/fonts/Comfortaa-Bold.ttf \
         usr/lib/brainwarp3/assets/background.jpg usr/lib/brainwarp3/assets/Sounds/button.wav \
         usr/share/applications/brainwarp3.desktop usr/share/icons/hicolor/scalable/apps/brainwarp3.svg; do
  [ -e "$dir/root/$f" ] || { echo "the package lacks $f"; exit 1; }
done
"$dir/root/usr/bin/brainwarp3" --headless --frames 30 --data-dir "$dir/data" --temp-dir "$dir/tmp" \
  --state "$dir/state.json" >"$dir/run.log" 2>&1 || { cat "$dir/run.log"; exit 1; }
grep -q '"scene": *"soundsscreen"' "$dir/state.json" || { cat "$dir/state.json"; exit 1; }
grep -q '"frames": *30' "$dir/state.json" || { echo "not 30 frames"; exit 1; }
# It drew its pictures and font from the package: nothing was missing.
if grep -qi "missing\|cannot" "$dir/run.log"; then cat "$dir/run.log"; exit 1; fi
rm -rf "$dir"
echo "the installed game runs"
