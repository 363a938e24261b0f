#!/bin/sh
# Lays every 1x picture on the paper backdrop colour with its file name under it, so the whole art set
# can be reviewed in one look.
#
#   tools/contact_sheet.sh OUT.png ASSET_DIR        every NAME.png / NAME.jpg in ASSET_DIR (not @2x/@4x)
#   tools/contact_sheet.sh OUT.png LIST.txt         the pictures named in LIST.txt, one path a line
#   tools/contact_sheet.sh OUT.png PIC1 PIC2 ...    the pictures given
#
# The build calls it through the target contact-sheet. Needs ImageMagick's montage (Debian: imagemagick).
set -eu

usage() {
  echo "usage: $0 OUT.png (ASSET_DIR | LIST.txt | PICTURE...)" >&2
  exit 2
}

[ $# -ge 2 ] || usage
out=$1
shift

if ! command -v montage >/dev/null 2>&1; then
  echo "contact_sheet: montage not found; install the Debian package imagemagick" >&2
  exit 1
fi

list=$(mktemp "${TMPDIR:-/tmp}/contact-sheet.XXXXXX")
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

missing=0
while IFS= read -r f; do
  if [ ! -f "$f" ]; then
    echo "contact_sheet: missing picture: $f" >&2
    missing=1
  fi
done <"$list"
[ $missing -eq 0 ] || exit 1

font=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
fontopt=""
[ -f "$font" ] && fontopt="-font $font"

count=$(wc -l <"$list")
cols=8
[ "$count" -lt $cols ] && cols=$count

# Each tile is as large as the largest picture; pictures stay at 1x and are centred in their tile.
# shellcheck disable=SC2086
montage $fontopt -pointsize 12 -fill 'rgb(74,42,26)' -label '%f' \
  -background 'rgb(250,220,149)' -bordercolor 'rgb(234,201,136)' \
  -geometry '+10+10' -tile "${cols}x" "@$list" "$out"
echo "contact_sheet: $count pictures -> $out"
