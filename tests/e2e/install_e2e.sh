#!/usr/bin/env bash
# Installs into a temporary prefix whose name holds a space, a "%" and
# characters that a shell or a launcher takes for its own. The program folder
# goes into a folder of its own below the prefix, with only the programs,
# their libraries and the shipped files of the default folders, not what a
# local run left in the build's; bin/ holds the two programs and share/ their
# desktop entries and icons. Zumo3B, started through bin/ by its path,
# through PATH and by its desktop entry's Exec as a desktop launcher
# reads it, finds its program folder there: with the tablet
# library removed it shows that library's message, so it bound the codec
# library from the program folder. With the codec library removed too, it
# must not bind the build tree's but show the codec message and end with
# exit code 0.
# Usage: install_e2e.sh <cmake> <build folder> <bin folder> <program folder>
#        <data folder> <work folder>, the three folders relative to the prefix
set -euo pipefail
cmake=$1
build=$2
bindir=$3
programdir=$4
datadir=$5
work=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/config"
prefix="$work/pre fix %u 100%\"\$HOME\`id\`'"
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
# the program and its arguments, without an env before them.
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
  # The program may be started through env.
  command=("${words[@]}")
  [ "${words[0]}" != env ] || words=("${words[@]:1}")
}
key() { sed -n "s/^$1=//p" "$2"; }

# Each entry starts its program in bin/, in the program folder.
for program in Zumo3B Zumo3Config; do
  entry="$prefix/$datadir/applications/$program.desktop"
  [ -s "$entry" ] || fail "no desktop entry $entry"
  read_exec "$(key Exec "$entry")"
  [ ${#words[@]} -eq 1 ] && [ "${words[0]}" = "$bin/$program" ] \
    || fail "$program.desktop starts: $(printf '[%s] ' "${words[@]}")"
  read_string "$(key Path "$entry")"
  [ "$text" = "$folder" ] || fail "$program.desktop starts in: $text"
  read_string "$(key Icon "$entry")"
  [ -s "$text" ] || fail "$program.desktop shows the icon $text, not installed"
done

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
rm "$folder/libWintab32.so"
tablet="Wintab32.DLL not found."
expect_message "as $bin/Zumo3B" "$tablet" "$bin/Zumo3B"
expect_message "through PATH" "$tablet" env PATH="$bin:$PATH" Zumo3B
read_exec "$(key Exec "$prefix/$datadir/applications/Zumo3B.desktop")"
expect_message "by the desktop entry" "$tablet" "${command[@]}"

rm "$folder/libzUmoCodec.so"
expect_message "without the codec library" "zUmoCodec.dll not found." "$bin/Zumo3B"
echo "ok"
