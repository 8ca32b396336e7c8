#!/usr/bin/env bash
# Runs every DOS program and converter on the bundled samples and prints one checksum per
# output (console text, screen, printer stream, PNG), so that a change meant to keep
# behaviour can be checked byte for byte: run it before and after and compare.
#   tools/dev/sample_outputs.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$top/build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VANTO_MACHINE="$work/machine" VANTO_MONITOR=off VANTO_PAUSE=off
unset DISPLAY WAYLAND_DISPLAY
cp "$top"/samples/*.VNT "$work/"
cd "$work"

sum() { sha256sum | cut -c1-16; }
# A PNG as its file bytes and as its pixels (the pixels stay when only the compression
# changes).
pngsum() { echo "$(sum <"$1") pixels $(convert "$1" -depth 8 rgba:- | sum)"; }
show() { printf '%-34s %s\n' "$1" "$2"; }

drag() {  # x0 y0 x1 y1: press at one corner, release, press at the other
  printf '0 %s %s 0\n100 %s %s 1\n200 %s %s 0\n300 %s %s 0\n400 %s %s 1\n500 %s %s 0\n' \
    "$1" "$2" "$1" "$2" "$1" "$2" "$3" "$4" "$3" "$4" "$3" "$4"
}

for pic in *.VNT; do
  name="${pic%.VNT}"
  "$bin/pc98" reset >/dev/null
  rc=0; printf '\n' | "$bin/view16" "$pic" >out.txt 2>&1 || rc=$?
  show "view16 $name stdout" "$(sum <out.txt) exit $rc"
  "$bin/pc98" shot "shot-$name.png" >/dev/null
  show "view16 $name screen" "$(pngsum "shot-$name.png")"
  rc=0; printf '\n' | VANTO_PRINTER="$name.prn" "$bin/prnout" "$pic" >out.txt 2>&1 || rc=$?
  show "prnout $name stdout" "$(sum <out.txt) exit $rc"
  [ -f "$name.prn" ] && show "prnout $name stream" "$(sum <"$name.prn")"
  "$bin/vnt2png" -q --output "exact-$name.png" "$pic" 2>/dev/null &&
    show "vnt2png $name" "$(pngsum "exact-$name.png")"
  "$bin/vnt2png" -q --as-shown --output "shown-$name.png" "$pic" 2>/dev/null &&
    show "vnt2png --as-shown $name" "$(pngsum "shown-$name.png")"
  "$bin/vnt2png" -q --size 64 --output "thumb-$name.png" "$pic" 2>/dev/null &&
    show "vnt2png --size 64 $name" "$(pngsum "thumb-$name.png")"
done

# The ramp tools over the photograph that view16 left.
printf '\n' | "$bin/view16" PHOTO.VNT >/dev/null
printf '\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f%.0s' 1 2 3 >GREY.RGB
drag 100 50 299 150 >rect.txt
drag 320 200 400 300 >line.txt
show "somba stdout" "$(printf '0\n15\n' | VANTO_MOUSE=rect.txt "$bin/somba" GREY 2>&1 | sum)"
"$bin/pc98" shot somba.png >/dev/null && show "somba screen" "$(pngsum "somba.png")"
drag 400 60 600 300 >rect2.txt
show "dithramp stdout" "$(printf '2\n9\n' | VANTO_MOUSE=rect2.txt "$bin/dithramp" 2>&1 | sum)"
"$bin/pc98" shot dithramp.png >/dev/null && show "dithramp screen" "$(pngsum "dithramp.png")"
show "fillramp stdout" "$(printf '1\n14\n' | VANTO_MOUSE=line.txt "$bin/fillramp" 2>&1 | sum)"
"$bin/pc98" shot fillramp.png >/dev/null && show "fillramp screen" "$(pngsum "fillramp.png")"

# The menu: help, revision, and the first picture shown through the command interpreter.
show "vntmenu -h" "$("$bin/vntmenu" -h 2>&1 | sum)"
show "vntmenu -v" "$("$bin/vntmenu" -v 2>&1 | sum)"
show "vntmenu view" "$(printf '\r\n\n' | PATH="$bin:$PATH" "$bin/vntmenu" 2>&1 | sum)"
"$bin/pc98" shot menu.png >/dev/null && show "vntmenu screen" "$(pngsum "menu.png")"
show "pc98 printout PHOTO" "$("$bin/pc98" printout PHOTO.prn page.png >/dev/null && pngsum "page.png")"
