#!/usr/bin/env bash
# Installs into a temporary prefix whose name holds a space, a "%", a "=" and
# characters that a shell or a launcher takes for its own. The program folder
# goes into a folder of its own below the prefix, with only the programs,
# their libraries and the shipped files of the default folders, not what a
# local run left in the build's; bin/ holds the two programs and share/ their
# desktop entries and icons. Zumo3B, started through bin/ by its path,
# through PATH and by its desktop entry's Exec as a desktop launcher
# reads it and as GLib's launcher starts it, finds its program folder there:
# with the tablet library removed it shows that library's message, so it
# bound the codec library from the program folder. With the codec library
# removed too, it must not bind the build tree's but show the codec message
# and end with exit code 0. A relative prefix, taken from the folder the
# install runs in, gives entries of absolute paths too, and removing what
# the install's manifest lists leaves no file of it.
# Usage: install_e2e.sh <cmake> <build folder> <bin folder> <program folder>
#        <data folder> <work folder>, the three folders relative to the prefix
set -euo pipefail
cmake=$1
build=$2
bindir=$3
programdir=$4
datadir=$5
work=$6
source "$(dirname "$0")/xserver.sh"
rm -rf "$work"
mkdir -p "$work/config"
prefix="$work/pre fix %u 100%=\"\$HOME\`id\`'"
folder="$prefix/$programdir"
bin="$prefix/$bindir"

leftover="$build/bin/Save/install-e2e-leftover.stk"
trap 'rm -f "$leftover"' EXIT
echo "left by a local run" >"$leftover"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "install: $(tail -5 "$work/install.log")"
rm -f "$leftover"

listing() { (cd "$1" && LC_ALL=C ls -A | tr '\n' ' '); }
top=$(printf '%s\n' "${bindir%%/*}" "${programdir%%/*}" "${datadir%%/*}" | LC_ALL=C sort -u | tr '\n' ' ')
[ "$(listing "$prefix")" = "$top" ] || fail "the prefix holds: $(listing "$prefix")"
[ "$(listing "$folder")" = "Background Save Skin Stamp Texture Zumo3B Zumo3Config libWintab32.so libzUmoCodec.so " ] \
  || fail "the program folder holds: $(listing "$folder")"
[ "$(listing "$bin")" = "Zumo3B Zumo3Config " ] || fail "$bin holds: $(listing "$bin")"
for program in Zumo3B Zumo3Config; do
  [ -x "$bin/$program" ] && [ "$(readlink -f "$bin/$program")" = "$(readlink -f "$folder/$program")" ] \
    || fail "$bin/$program does not start $folder/$program"
done
[ -z "$(ls -A "$folder/Save")" ] || fail "Save/ holds: $(ls -A "$folder/Save")"
for shipped in Skin/Messages.txt Skin/S_Gnd.bmp Stamp/Seal01.bmp Texture/RicePaper.bmp Background/Hills.jpg; do
  [ -s "$folder/$shipped" ] || fail "$shipped not installed"
done
for file in "$folder"/Zumo3* "$folder"/*.so; do
  rpath=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  [ "$rpath" = '$ORIGIN' ] || fail "$(basename "$file") carries the RPATH '$rpath'"
done

# A value of type string read back: its escapes undone.
read_string() {
  local value=$1 i c
  text=""
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [ "$c" = '\' ]; then
      i=$((i + 1))
      case ${value:i:1} in
        s) c=' ' ;;
        n) c=$'\n' ;;
        t) c=$'\t' ;;
        r) c=$'\r' ;;
        '\') c='\' ;;
        *) fail "the string escape \\${value:i:1} in: $value" ;;
      esac
    fi
    text+=$c
  done
}
# Exec's value read back into the array command, as a desktop launcher reads it:
# the string's escapes, then the quoted and unquoted arguments, then the
# field codes, of which only "%%" may stand in these entries; words holds
# the program and its arguments, without the sh that may start it.
read_exec() {
  local value=$1 word="" c i k quoted=0 open=0 rest
  local reserved=$' \t\n"\'\\><~|&;$*?#()`'
  read_string "$value"
  words=()
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [ "$quoted" = 1 ]; then
      case $c in
        '"')
          quoted=0
          [[ -z ${text:i+1:1} || ${text:i+1:1} == ' ' ]] || fail "an argument goes on after its quotes: $value"
          ;;
        '\')
          i=$((i + 1))
          c=${text:i:1}
          [[ $c == [\"\`\$\\] ]] || fail "\\$c inside quotes: $value"
          word+=$c
          ;;
        *) word+=$c ;;
      esac
    elif [ "$c" = ' ' ]; then
      [ "$open" = 1 ] && words+=("$word")
      word="" open=0
    elif [ "$c" = '"' ] && [ "$open" = 0 ]; then
      quoted=1 open=1
    elif [[ $reserved == *"$c"* ]]; then
      fail "\"$c\" outside quotes: $value"
    else
      word+=$c open=1
    fi
  done
  [ "$quoted" = 0 ] || fail "unclosed quotes: $value"
  [ "$open" = 1 ] && words+=("$word")
  for k in "${!words[@]}"; do
    rest=${words[k]} word=""
    while [[ $rest == *%* ]]; do
      word+=${rest%%\%*}
      rest=${rest#*%}
      [ "${rest:0:1}" = % ] || fail "the field code %${rest:0:1} in: $value"
      word+=% rest=${rest:1}
    done
    words[k]=$word$rest
  done
  [ ${#words[@]} -gt 0 ] || fail "no program in: $value"
  # A path with a "%" is started by sh, as GLib looks for the program of
  # the first argument before it reads "%%".
  command=("${words[@]}")
  local through=(sh -c 'exec "$0"')
  [ "${words[*]:0:3}" != "${through[*]}" ] || words=("${words[@]:3}")
}
key() { sed -n "s/^$1=//p" "$2"; }

# Each entry of the prefix starts its program in bin/, in the program
# folder, and passes the validator.
# Usage: check_entries <prefix>
check_entries() {
  local program entry
  for program in Zumo3B Zumo3Config; do
    entry="$1/$datadir/applications/$program.desktop"
    [ -s "$entry" ] || fail "no desktop entry $entry"
    desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 || fail "$entry: $(cat "$work/validate.txt")"
    read_exec "$(key Exec "$entry")"
    [ ${#words[@]} -eq 1 ] && [ "${words[0]}" = "$1/$bindir/$program" ] \
      || fail "$program.desktop starts: $(printf '[%s] ' "${words[@]}")"
    read_string "$(key Path "$entry")"
    [ "$text" = "$1/$programdir" ] || fail "$program.desktop starts in: $text"
    read_string "$(key Icon "$entry")"
    [ "$text" = "$1/$datadir/icons/hicolor/64x64/apps/$program.png" ] && [ -s "$text" ] \
      || fail "$program.desktop shows the icon $text"
  done
}
check_entries "$prefix"

# A relative prefix is taken from the folder the install runs in.
mkdir -p "$work/here"
# As the install sees the folder: without links.
relative="$(cd "$work" && pwd -P)/relative %=prefix"
(cd "$work/here" && "$cmake" --install "$build" --prefix "../relative %=prefix") >"$work/install-relative.log" 2>&1 \
  || fail "install: $(tail -5 "$work/install-relative.log")"
[ -x "$relative/$programdir/Zumo3B" ] || fail "no $relative/$programdir/Zumo3B"
check_entries "$relative"
cp "$build/install_manifest.txt" "$work/manifest.txt"

# An author is stored, so that the start goes on without a dialog to the
# tablet library.
store="$work/config/Software/VEXALab/ZUmo3"
mkdir -p "$store"
printf 'zumo-registry-key 1\nvalue "Author" sz "Kim\\x00"\nend\n' >"$store/key.reg"
export XDG_CONFIG_HOME="$work/config" ZUMO_MESSAGES_TO_STDERR=1 QT_QPA_PLATFORM=offscreen
unset LD_LIBRARY_PATH
# Usage: expect_message <how started> <message> <command...>
expect_message() {
  local how=$1 message=$2 status=0
  shift 2
  (cd / && timeout 120 "$@") 2>"$work/stderr.txt" || status=$?
  [ "$status" -eq 0 ] || fail "started $how: exit code $status: $(cat "$work/stderr.txt")"
  grep -qF "$message" "$work/stderr.txt" || fail "started $how: message: $(cat "$work/stderr.txt")"
}
rm "$folder/libWintab32.so" "$relative/$programdir/libWintab32.so"
tablet="Wintab32.DLL not found."
expect_message "as $bin/Zumo3B" "$tablet" "$bin/Zumo3B"
expect_message "through PATH" "$tablet" env PATH="$bin:$PATH" Zumo3B
for top in "$prefix" "$relative"; do
  entry="$top/$datadir/applications/Zumo3B.desktop"
  read_exec "$(key Exec "$entry")"
  expect_message "by the desktop entry $entry" "$tablet" "${command[@]}"
  # GLib's launcher leaves the program running on its own, with gio's
  # stderr.
  (cd / && timeout 120 gio launch "$entry") 2>"$work/stderr.txt" || fail "gio launch $entry: $(cat "$work/stderr.txt")"
  wait_for 120 "the message \"$tablet\" from gio launch $entry" grep -qF "$tablet" "$work/stderr.txt"
done

rm "$folder/libzUmoCodec.so"
expect_message "without the codec library" "zUmoCodec.dll not found." "$bin/Zumo3B"

# What the manifest of the relative install lists is all of that install.
grep -qF "$relative/$datadir/applications/Zumo3B.desktop" "$work/manifest.txt" \
  || fail "the manifest does not list the desktop entries: $(cat "$work/manifest.txt")"
xargs -d '\n' rm -f <"$work/manifest.txt"
left=$(find "$relative" ! -type d)
[ -z "$left" ] || fail "removing what the manifest lists leaves: $left"
echo "ok"
