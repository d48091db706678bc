#!/usr/bin/env bash
# Installs the program folder into a temporary prefix: only the programs,
# their libraries and the shipped files of the default folders arrive, not
# what a local run left in the build's folder. Then removes the codec
# library there and starts the installed program: it must not bind the build
# tree's library but show the codec message and end with exit code 0.
# Usage: install_e2e.sh <cmake> <build folder> <work folder>
set -euo pipefail
cmake=$1
build=$2
work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/config"
prefix="$work/prefix"

leftover="$build/bin/Save/install-e2e-leftover.stk"
trap 'rm -f "$leftover"' EXIT
echo "left by a local run" >"$leftover"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "install: $(tail -5 "$work/install.log")"
rm -f "$leftover"
[ -x "$prefix/Zumo3B" ] || fail "no program installed"
installed=$(cd "$prefix" && LC_ALL=C ls | tr '\n' ' ')
[ "$installed" = "Background Save Skin Stamp Texture Zumo3B Zumo3Config libWintab32.so libzUmoCodec.so share " ] \
  || fail "the prefix holds: $installed"
[ -z "$(ls -A "$prefix/Save")" ] || fail "Save/ holds: $(ls -A "$prefix/Save")"
for shipped in Skin/Messages.txt Skin/S_Gnd.bmp Stamp/Seal01.bmp Texture/RicePaper.bmp Background/Hills.jpg; do
  [ -s "$prefix/$shipped" ] || fail "$shipped not installed"
done
for file in "$prefix"/Zumo3* "$prefix"/*.so; do
  rpath=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  [ "$rpath" = '$ORIGIN' ] || fail "$(basename "$file") carries the RPATH '$rpath'"
done

rm "$prefix/libzUmoCodec.so"
export XDG_CONFIG_HOME="$work/config" ZUMO_MESSAGES_TO_STDERR=1 QT_QPA_PLATFORM=offscreen
unset LD_LIBRARY_PATH
status=0
timeout 30 "$prefix/Zumo3B" 2>"$work/stderr.txt" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/stderr.txt")"
grep -q "zUmoCodec.dll not found." "$work/stderr.txt" || fail "message: $(cat "$work/stderr.txt")"
echo "ok"
