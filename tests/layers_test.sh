#!/bin/sh
# A layer sees only what is below it: compiled with one layer's include roots, a file of that layer
# finds every header it may use (one of each folder it may see, all in one file) and does not find any
# header from a folder it may not see (each tried alone, and failing because it is out of reach).
#   layers_test.sh COMPILER SCRATCH "ALLOWED..." "FORBIDDEN..." DIR... (the layer's include roots)
set -eu
cxx=$1 scratch=$2 allowed=$3 forbidden=$4
shift 4
flags=""
for d in "$@"; do if [ -n "$d" ]; then flags="$flags -I$d"; fi; done
mkdir -p "$scratch"
: > "$scratch/allowed.cpp"
for h in $allowed; do printf '#include "%s"\n' "$h" >> "$scratch/allowed.cpp"; done
if ! "$cxx" -std=c++20 -fsyntax-only $flags "$scratch/allowed.cpp"; then
  echo "FAIL: $allowed do not compile with these include roots:$flags"
  exit 1
fi
for h in $forbidden; do
  printf '#include "%s"\n' "$h" > "$scratch/forbidden.cpp"
  if "$cxx" -std=c++20 -fsyntax-only $flags "$scratch/forbidden.cpp" 2> "$scratch/forbidden.log"; then
    echo "FAIL: $h is reachable with these include roots:$flags"
    exit 1
  fi
  if ! grep -q "$h: No such file" "$scratch/forbidden.log"; then
    echo "FAIL: $h did not compile, but not because it was out of reach:"
    cat "$scratch/forbidden.log"
    exit 1
  fi
done
echo "ok: $allowed in reach; $forbidden not"
