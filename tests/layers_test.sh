#!/bin/sh
# A layer sees only what is below it: compiled with one layer's include roots, a file of that layer
# finds a header it may use and does not find one from above.
#   layers_test.sh COMPILER SCRATCH ALLOWED FORBIDDEN DIR... (the layer's include roots)
set -eu
cxx=$1 scratch=$2 allowed=$3 forbidden=$4
shift 4
flags=""
for d in "$@"; do if [ -n "$d" ]; then flags="$flags -I$d"; fi; done
mkdir -p "$scratch"
printf '#include "%s"\n' "$allowed" > "$scratch/allowed.cpp"
printf '#include "%s"\n' "$forbidden" > "$scratch/forbidden.cpp"
if ! "$cxx" -std=c++20 -fsyntax-only $flags "$scratch/allowed.cpp"; then
  echo "FAIL: $allowed does not compile with these include roots:$flags"
  exit 1
fi
if "$cxx" -std=c++20 -fsyntax-only $flags "$scratch/forbidden.cpp" 2> "$scratch/forbidden.log"; then
  echo "FAIL: $forbidden is reachable with these include roots:$flags"
  exit 1
fi
if ! grep -q "$forbidden: No such file" "$scratch/forbidden.log"; then
  echo "FAIL: $forbidden did not compile, but not because it was out of reach:"
  cat "$scratch/forbidden.log"
  exit 1
fi
echo "ok: $allowed is in reach, $forbidden is not"
