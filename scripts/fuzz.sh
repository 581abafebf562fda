#!/usr/bin/env bash
# A bounded fuzzing campaign with AFL++ on the program's inputs (what is typed, the data file, and
# both at once), built with AddressSanitizer and UndefinedBehaviorSanitizer. The harness checks what
# a user must always see and aborts where it does not hold, which is kept as a crash. Fails on a
# seed that fails, on any crash or sanitizer report, and on a hang that hangs again when it is
# replayed; one that does not (a busy machine's stall) is reported.
# Usage: scripts/fuzz.sh [SECONDS_PER_INPUT]
set -euo pipefail

sekundy=${1:-60}
zrodla=$(cd "$(dirname "$0")/.." && pwd)
budowa=$zrodla/build/fuzz
mkdir -p "$budowa"

export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1
export AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1
afl-clang-fast++ -std=c++17 -O1 -g -fno-sanitize-recover=all \
  "$zrodla/fuzz/uprzaz.cpp" -o "$budowa/uprzaz"
# afl-fuzz skips a seed that crashes, with a warning, and goes on: every seed is replayed through
# this build of the harness first, sanitizers on, and one that fails fails the campaign.
if ! "$zrodla/tests/kroki/ziarna.sh" "$budowa/uprzaz" "$zrodla/fuzz/ziarna" >"$budowa/ziarna.log" 2>&1; then
  echo "a seed fails the harness before fuzzing:"
  grep -v '^ok: ' "$budowa/ziarna.log"
  exit 1
fi

# True once process $1 has ended, false when it is still running after $2 seconds.
wait_timeout() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}
# AFL++ without its screen updates fuzzer_stats only at the end, so the progress is counted
# from its folders: the inputs it has kept so far, and its findings.
postep() { # results folder, input, seconds so far
  ile() { find "$1" -type f ! -name README.txt 2>/dev/null | wc -l; }
  echo "$2: $3 of $sekundy s, $(ile "$1/queue") inputs kept, $(ile "$1/crashes") crashes, $(ile "$1/hangs") hangs so far"
}

wynik=0
# Whether a saved hang hangs again: replayed through the harness, in a fresh folder, for ten times
# afl-fuzz's limit.
zawisa() { # input, file
  rm -rf "$budowa/powtorka"
  mkdir -p "$budowa/powtorka"
  local status=0
  (cd "$budowa/powtorka" && KSIAZKA_FUZZ=$1 timeout 20 "$budowa/uprzaz" <"$2" >/dev/null 2>&1) || status=$?
  [ "$status" -eq 124 ]
}

for wejscie in konsola plik oba; do
  katalog=$budowa/$wejscie
  rm -rf "$katalog"
  mkdir -p "$katalog/praca"
  echo "fuzzing the $wejscie input for $sekundy s"
  (cd "$katalog/praca" &&
    KSIAZKA_FUZZ=$wejscie exec afl-fuzz -i "$zrodla/fuzz/ziarna/$wejscie" -o "$katalog/wyniki" \
      -m none -t 2000 -V "$sekundy" -- "$budowa/uprzaz" >"$katalog/afl.log" 2>&1) &
  afl=$!
  # Progress for whoever watches: the runs and findings so far, every 10 seconds.
  minelo=0
  while ! wait_timeout "$afl" 10; do
    minelo=$((minelo + 10))
    postep "$katalog/wyniki/default" "$wejscie" "$minelo"
  done
  status=0
  wait "$afl" || status=$?
  if ((status)); then
    echo "afl-fuzz failed on the $wejscie input:"
    tail -20 "$katalog/afl.log"
    exit 1
  fi
  staty=$katalog/wyniki/default/fuzzer_stats
  wykonan=$(awk '/^execs_done/ {print $3}' "$staty")
  awarie=$(find "$katalog/wyniki/default/crashes" -type f ! -name README.txt | wc -l)
  echo "$wejscie: $wykonan runs, $awarie crashes"
  if ((awarie)); then
    find "$katalog/wyniki/default/crashes" -type f ! -name README.txt
    wynik=1
  fi
  while IFS= read -r -d '' zawieszenie; do
    if zawisa "$wejscie" "$zawieszenie"; then
      echo "hangs again when replayed: $zawieszenie"
      wynik=1
    else
      echo "a hang that did not hang again when replayed (a busy machine?): $zawieszenie"
    fi
  done < <(find "$katalog/wyniki/default/hangs" -type f ! -name README.txt -print0)
done
exit $wynik
