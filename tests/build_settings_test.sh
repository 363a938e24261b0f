#!/bin/sh
# A build setting given to CMake reaches the game's code, and a malformed one stops the configure with
# a message that names it. Configures a scratch build and compiles only the settings' own file.
# usage: build_settings_test.sh SOURCE_DIR SCRATCH_DIR
set -eu
src=$1
dir=$2
rm -rf "$dir"
address="https://settings-check.example/store?from=cmake&x=1"
service="http://127.0.0.1:18931"
cmake -S "$src" -B "$dir" -G Ninja -DBUILD_TESTING=OFF -DBW_STORE_PAGE="$address" -DBW_ONLINE_SERVER="$service" >"$dir.log" 2>&1 ||
  { cat "$dir.log"; exit 1; }
object=CMakeFiles/bw_game.dir/shell/BuildSettings.cpp.o
cmake --build "$dir" --target "$object" >>"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
if ! strings "$dir/$object" | grep -qF "$address"; then
  echo "the store page given to cmake is not in the compiled settings"
  exit 1
fi
if ! strings "$dir/$object" | grep -qF "$service"; then
  echo "the online service given to cmake is not in the compiled settings"
  exit 1
fi
if strings "$dir/$object" | grep -qF "https://norvanegames.example/brainwarp3"; then
  echo "the default store page is still compiled in"
  exit 1
fi
# A malformed key: the configure fails and says which setting.
if cmake -S "$src" -B "$dir" -DBW_ANALYTICS_KEY=not-a-key >"$dir.bad.log" 2>&1; then
  echo "a malformed analytics key was accepted"
  exit 1
fi
grep -q 'BW_ANALYTICS_KEY="not-a-key" is not 20 upper-case' "$dir.bad.log" ||
  { cat "$dir.bad.log"; exit 1; }
# A service address with a path in it (the game adds the paths itself) is refused the same way.
if cmake -S "$src" -B "$dir" -DBW_ANALYTICS_KEY=BW3APPK3Y00000000001 -DBW_ONLINE_SERVER=https://play.example/api >"$dir.bad.log" 2>&1; then
  echo "an online service address with a path was accepted"
  exit 1
fi
grep -q 'BW_ONLINE_SERVER="https://play.example/api" is not empty' "$dir.bad.log" ||
  { cat "$dir.bad.log"; exit 1; }
rm -rf "$dir" "$dir.log" "$dir.bad.log"
echo "build settings reach the code"
