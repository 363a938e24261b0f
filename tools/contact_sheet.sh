#!/bin/sh
# Lays every 1x picture on the paper backdrop colour with its file name under it, so the whole art set
# can be reviewed in one look.
#
#   tools/contact_sheet.sh OUT.png ASSET_DIR        every NAME.png / NAME.jpg in ASSET_DIR (not @2x/@4x)
#   tools/contact_sheet.sh OUT.png LIST.txt         the pictures named in LIST.txt, one path a line
#   tools/contact_sheet.sh OUT.png PIC1 PIC2 ...    the pictures given
#
# The build calls it through the target contact-sheet. Needs ImageMagick's convert and identify
# (Debian: imagemagick). CONTACT_SHEET_WIDTH sets the widest row in pixels (default 1800).
set -eu

usage() {
  echo "usage: $0 OUT.png (ASSET_DIR | LIST.txt | PICTURE...)" >&2
  exit 2
}

[ $# -ge 2 ] || usage
out=$1
shift

if ! command -v convert >/dev/null 2>&1 || ! command -v identify >/dev/null 2>&1; then
  echo "contact_sheet: ImageMagick's convert/identify not found; install the Debian package imagemagick" >&2
  exit 1
fi

list=$(mktemp "${TMPDIR:-/tmp}/contact-sheet-list.XXXXXX")
trap 'rm -f "$list"' EXIT INT TERM

if [ $# -eq 1 ] && [ -d "$1" ]; then
  find "$1" -maxdepth 1 -type f \( -name '*.png' -o -name '*.jpg' \) ! -name '*@2x.*' ! -name '*@4x.*' \
    | LC_ALL=C sort >"$list"
elif [ $# -eq 1 ] && [ -f "$1" ] && case $1 in *.txt) true ;; *) false ;; esac; then
  grep -v '^[[:space:]]*$' "$1" >"$list" || true
else
  for f in "$@"; do printf '%s\n' "$f"; done >"$list"
fi

if [ ! -s "$list" ]; then
  echo "contact_sheet: no pictures to lay out" >&2
  exit 1
fi

# Read the list into the argument list (ImageMagick's own @file lists are often disabled by its policy).
set --
missing=0
while IFS= read -r f; do
  if [ ! -f "$f" ]; then
    echo "contact_sheet: missing picture: $f" >&2
    missing=1
  fi
  set -- "$@" "$f"
done <"$list"
[ $missing -eq 0 ] || exit 1

font=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
[ -f "$font" ] || font=""
paper='rgb(250,220,149)'
ink='rgb(74,42,26)'
maxrow=${CONTACT_SHEET_WIDTH:-1800}

work=$(mktemp -d "${TMPDIR:-/tmp}/contact-sheet.XXXXXX")
trap 'rm -f "$list"; rm -rf "$work"' EXIT INT TERM

# One tile per picture: the picture at 1x with its file name under it. Tiles flow into rows of at most
# $maxrow pixels; pictures keep their own size, so small ones are not blown up and large ones not shrunk.
n=0
row=0
rowwidth=0
for f in "$@"; do
  n=$((n + 1))
  tile="$work/tile$(printf '%04d' $n).png"
  convert "$f" -background none -bordercolor none -border 8 \
    \( -background none -fill "$ink" ${font:+-font "$font"} -pointsize 12 label:"$(basename "$f")" \) \
    -gravity center -background none -append -bordercolor none -border 6 +repage "$tile"
  w=$(identify -format '%w' "$tile")
  if [ $rowwidth -gt 0 ] && [ $((rowwidth + w)) -gt "$maxrow" ]; then
    row=$((row + 1))
    rowwidth=0
  fi
  rowwidth=$((rowwidth + w))
  printf '%s\n' "$tile" >>"$work/row$(printf '%04d' $row).txt"
done

for r in "$work"/row*.txt; do
  set --
  while IFS= read -r t; do set -- "$@" "$t"; done <"$r"
  convert -background none -gravity center "$@" +append +repage "${r%.txt}.png"
done
set --
for r in "$work"/row*.png; do set -- "$@" "$r"; done
convert -background none -gravity west "$@" -append -bordercolor none -border 10 +repage \
  -background "$paper" -flatten -depth 8 "$out"
echo "contact_sheet: $n pictures -> $out"
