#!/bin/sh
# Replays the fuzzing seed corpus through the harness: every seed must run the whole
# program to its end, exit status 0, in a fresh working directory, with the harness's checks of
# what a user must see holding (it aborts where one does not).
# Usage: ziarna.sh HARNESS CORPUS_DIR
set -eu
uprzaz=$1
korpus=$2
katalog=$(mktemp -d)
trap 'rm -rf "$katalog"' EXIT
bledy=0
ile=0
for wejscie in konsola plik oba; do
  for ziarno in "$korpus/$wejscie"/*; do
    rm -rf "$katalog/praca"
    mkdir "$katalog/praca"
    ile=$((ile + 1))
    if (cd "$katalog/praca" && KSIAZKA_FUZZ=$wejscie timeout 30 "$uprzaz" <"$ziarno" >/dev/null); then
      echo "ok: $wejscie/$(basename "$ziarno")"
    else
      echo "FAIL: $wejscie/$(basename "$ziarno") (status $?)"
      bledy=$((bledy + 1))
    fi
  done
done
[ "$ile" -gt 0 ] || { echo "FAIL: no seeds in $korpus"; exit 1; }
[ "$bledy" -eq 0 ]
