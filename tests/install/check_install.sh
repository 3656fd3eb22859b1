#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the program in bin/, the examples and the library in share/qv/ (the library
# unpacking to exactly the examples), and a manual page in share/man/man1/
# that renders without warnings and names every mode, tool, setting and file.
set -euo pipefail
cmake=$1
build=$2
source=$3
prefix=$(mktemp -d /tmp/qv-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" > /dev/null

qv=$prefix/bin/qv
[ -x "$qv" ] || fail "no bin/qv"
"$qv" --version > /dev/null || fail "bin/qv --version fails"

shared=$prefix/share/qv
for f in "$source"/examples/*; do
  cmp -s "$f" "$shared/$(basename "$f")" || fail "share/qv lacks $(basename "$f")"
done
work=$prefix/unpacked
mkdir "$work"
cp "$shared/qv.lib" "$work/"
(cd "$work" && "$qv" UNPACK > /dev/null) || fail "qv UNPACK of the installed library fails"
rm "$work/qv.lib"
[ "$(ls "$work" | sort)" = "$(ls "$source/examples" | sort)" ] || fail "the library does not hold the examples alone"
for f in "$source"/examples/*; do
  cmp -s "$f" "$work/$(basename "$f")" || fail "the library's $(basename "$f") differs from the example"
done

man=$prefix/share/man/man1/qv.1
[ -f "$man" ] || fail "no share/man/man1/qv.1"
warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"
# The page's words without the roff escapes for hyphens and fonts.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man")
words=(UNPACK PLOT BATCH
       BOUNCE FCHECK BEEP NORM RES LDEL WDEL DB POLAR TRACE UPDATE MAXPULSES NFREQ MINSP FOM LPT PINS YAG PLT
       QV_VIDEO QV_KEYS QV_DUMP QV_ADAPTER QV_LPT QV_NEC2C
       qv.ini qv.lib OUT.YAG SAVE.YAG .ANT .PLT .PRN)
# Every tool the program lists.
words+=($("$qv" --help | grep -o -- '--[a-z-]*' | sort -u))
for word in "${words[@]}"; do
  grep -qF -- "$word" <<< "$text" || fail "the manual page does not name $word"
done
