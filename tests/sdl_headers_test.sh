#!/bin/sh
# No engine header brings SDL in: the game can include every engine header (its include root holds the
# engine's folder whole) and never needs SDL (engine/platform/SdlForward.h). One file that includes
# every engine header is compiled with SDL's include folders given, so that an SDL include would be
# found, and the compiler lists every header it opens (-H): none may be SDL's. A file that includes
# <SDL.h> itself must be seen to, or the check is blind.
#   sdl_headers_test.sh COMPILER SOURCE SCRATCH DIR... (include folders: the engine's, SDL's, Box2D's)
set -eu
cxx=$1 source=$2 scratch=$3
shift 3
flags=""
for d in "$@"; do if [ -n "$d" ]; then flags="$flags -I$d"; fi; done
mkdir -p "$scratch"

# Prints the chain of includes to each SDL header the compile of $1 opened; fails when it does not compile.
sdl_includes() {
  if ! "$cxx" -std=c++20 -fsyntax-only -H $flags "$1" 2> "$scratch/opened.log"; then
    echo "FAIL: $1 does not compile:"
    cat "$scratch/opened.log"
    exit 1
  fi
  awk '/^\.+ / {
         depth = index($0, " ") - 1; path = substr($0, depth + 2); open[depth] = path
         if (path ~ /\/SDL2\// || path ~ /\/SDL[^\/]*\.h$/) {
           chain = ""; for (i = 1; i < depth; i++) chain = chain open[i] " -> "
           print chain path
         }
       }' "$scratch/opened.log"
}

(cd "$source" && find engine -name '*.h' | sort) | sed 's/.*/#include "&"/' > "$scratch/every_engine_header.cpp"
found=$(sdl_includes "$scratch/every_engine_header.cpp")
if [ -n "$found" ]; then
  echo "FAIL: an engine header the game can include brings in SDL (name SDL's types from"
  echo "engine/platform/SdlForward.h and include SDL in the .cpp):"
  echo "$found" | head -20
  exit 1
fi

printf '#include <SDL.h>\n' > "$scratch/probe.cpp"
if [ -z "$(sdl_includes "$scratch/probe.cpp")" ]; then
  echo "FAIL: the check does not see <SDL.h> itself (are SDL's include folders given?):$flags"
  exit 1
fi
echo "ok: $(wc -l < "$scratch/every_engine_header.cpp") engine headers, none brings in SDL"
