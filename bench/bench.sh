#!/usr/bin/env bash
# Measures what the program costs on this machine and checks it against its bounds.
# Instruction and system-call counts are deterministic, so only they are judged;
# wall times are reported as medians and ratios, never judged.
# Usage: bench/bench.sh   (needs valgrind, strace, GNU time, hyperfine and eatmydata; MinGW-w64
# and Wine for the Windows figures)
set -euo pipefail

zrodla=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/wpis.sh
. "$zrodla/scripts/wpis.sh"
budowa=$zrodla/build/bench
cmake -S "$zrodla/bench" -B "$budowa" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$budowa" >/dev/null
program=$budowa/ksiazka/ksiazka_adresowa
minimalny=$budowa/minimalny
minimalne_dopisanie=$budowa/minimalne_dopisanie
cmake --preset windows -S "$zrodla" -B "$budowa/windows" >/dev/null
cmake --build "$budowa/windows" >/dev/null
exe=$budowa/windows/ksiazka_adresowa.exe
# The program as the Debian package builds it (Debian's flags, -O2), as built for size, and as
# RelWithDebInfo builds it: the -O2 builds judged by the Release build's bounds, the one for size by
# its own.
for preset in package minsizerel; do
  cmake --preset $preset -S "$zrodla" -B "$budowa/$preset" >/dev/null
  cmake --build "$budowa/$preset" --target ksiazka_adresowa >/dev/null
done
program_paczki=$budowa/package/ksiazka_adresowa
cmake -S "$zrodla" -B "$budowa/RelWithDebInfo" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$budowa/RelWithDebInfo" --target ksiazka_adresowa >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Data files and dialogues.
rekordy() { awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "Imie%d\nNazwisko%d\nUlica%d\n%d\n%d\n%d\n", i, i, i, i, i + 100, i + 500000000 }'; }
rekordy 3 >"$tmp/3.txt"
rekordy 20 >"$tmp/20.txt"
rekordy 1000000 >"$tmp/1000000.txt"
# About 280,000 entries: an append reads the whole file to count its lines.
head -c $((16 << 20)) "$tmp/1000000.txt" >"$tmp/16mib.txt"
printf '3\n4\n' >"$tmp/lista"
printf '4\n' >"$tmp/wyjscie"
printf '1\n0\n4\n' >"$tmp/partia_0"
printf '1\n1\n%s\n4\n' "$JAN" >"$tmp/partia_1"
{
  printf '1\n1000\n'
  awk 'BEGIN { for (i = 1; i <= 1000; i++) printf "Imie%d Nazwisko%d Ulica%d %d %d %d\n", i, i, i, i, i + 100, i + 500000000 }'
} >"$tmp/partia_1000_bez_konca"
{ cat "$tmp/partia_1000_bez_konca"; printf '4\n'; } >"$tmp/partia_1000"
{ printf '1\n100\n'; sed -n '3,102p' "$tmp/partia_1000"; printf '4\n'; } >"$tmp/partia_100"
{ cat "$tmp/partia_1000_bez_konca"; printf '3\n4\n'; } >"$tmp/partia_i_lista"

# Runs a dialogue in a fresh working directory holding the given data file (or none).
przygotuj() {
  rm -rf "$tmp/praca"
  mkdir "$tmp/praca"
  if [ -n "$1" ]; then cp "$tmp/$1" "$tmp/praca/ksiazkaadresowa.txt"; fi
}

instrukcje() { # data file, dialogue, program
  przygotuj "$1"
  (cd "$tmp/praca" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$3" <"$tmp/$2" 2>&1 >/dev/null) |
    awk '/Collected :/ {print $NF}'
}

wywolania() { # dialogue [data file]: system calls of a run reading it from a pipe
  przygotuj "${2:-}"
  (cd "$tmp/praca" && cat "$tmp/$1" | strace -f -c -o "$tmp/strace" "$program" >/dev/null)
  awk '$NF == "total" {print ($4 ~ /^[0-9]+$/) ? $4 : $3}' "$tmp/strace"
}
# The calls of the last run by name, a line each: name count.
po_nazwie() { awk '$NF != "total" && $NF != "syscall" && $1 !~ /^-/ {print $NF, ($4 ~ /^[0-9]+$/) ? $4 : $3}' "$tmp/strace"; }

ir_20=$(instrukcje 20.txt lista "$program")
ir_1m=$(instrukcje 1000000.txt lista "$program")
ir_wyjscie=$(instrukcje "" wyjscie "$program")
ir_minimalny=$(instrukcje "" wyjscie "$minimalny")
sc_0=$(wywolania partia_0)
sc_1000=$(wywolania partia_1000)
# fdatasync calls of the batch of 1,000, from the same count.
syncow_na_wpis=$(awk '$NF == "fdatasync" {n = ($4 ~ /^[0-9]+$/) ? $4 : $3} END {printf "%.3f", n / 1000}' "$tmp/strace")
# One entry appended to the 16 MiB file, against the same run adding none.
sc_duzy_0=$(wywolania partia_0 16mib.txt)
po_nazwie >"$tmp/duzy_0"
sc_duzy_1=$(wywolania partia_1 16mib.txt)
po_nazwie >"$tmp/duzy_1"
# Instructions that an append spends on each byte of the book: one entry appended to 16 MiB, minus
# one appended to 3 entries, over the bytes between the two books.
# Each build's figure, from the same two runs.
na_bajt_ksiazki() { # program
  local maly duzy
  maly=$(instrukcje 3.txt partia_1 "$1")
  duzy=$(instrukcje 16mib.txt partia_1 "$1")
  awk -v a="$duzy" -v b="$maly" -v d="$(($(wc -c <"$tmp/16mib.txt") - $(wc -c <"$tmp/3.txt")))" \
    'BEGIN {printf "%.3f", (a - b) / d}'
}
na_bajt=$(na_bajt_ksiazki "$program")
na_bajt_paczki=$(na_bajt_ksiazki "$program_paczki")
na_bajt_relwithdebinfo=$(na_bajt_ksiazki "$budowa/RelWithDebInfo/ksiazka_adresowa")
na_bajt_minsizerel=$(na_bajt_ksiazki "$budowa/minsizerel/ksiazka_adresowa")

# Console writes of the Windows build under Wine, per line or prompt of its output: the handle
# with the most NtWriteFile calls is stdout (the data file takes one write per entry).
export WINEPREFIX=$tmp/wine-prefix
wine() { "$zrodla/scripts/wine.sh" uruchom "$@"; }
"$zrodla/scripts/wine.sh" start
printf '1\n2\n%s\nAnna Nowak Krotka 1 2 600100200\n3\n2\n2\n4\n' "$JAN" >"$tmp/konsola"
przygotuj ""
(cd "$tmp/praca" && wine "$exe" <"$tmp/konsola" >"$tmp/konsola.wyjscie")
# Its lines, and its prompts that await a reply on their own line.
linie_wyjscia=$(tr -cd '\n' <"$tmp/konsola.wyjscie" | wc -c)
for pole in IMIE NAZWISKO ULICA DOM LOKAL TELEFON; do
  monit=$(tekst "$pole")
  linie_wyjscia=$((linie_wyjscia + $(grep -oF "$monit" "$tmp/konsola.wyjscie" | wc -l)))
done
przygotuj ""
(cd "$tmp/praca" && WINEDEBUG=trace+file wine "$exe" <"$tmp/konsola" >/dev/null 2>"$tmp/wine.trace")
zapisy_konsoli=$(sed -n 's/.*trace:file:NtWriteFile (\([^,]*\),.*/\1/p' "$tmp/wine.trace" | sort | uniq -c | sort -rn | awk 'NR == 1 {print $1}')
# Writes on the data file for one record with a 5,000-byte first name (5,017 bytes with its CR LF
# line ends): the handle is the one that the append's open for writing returns.
awk 'BEGIN { s = ""; for (i = 0; i < 5000; i++) s = s "x"; printf "1\n1\n%s B C 1 2 3\n4\n", s }' >"$tmp/dlugi"
przygotuj ""
(cd "$tmp/praca" && WINEDEBUG=trace+file wine "$exe" <"$tmp/dlugi" >/dev/null 2>"$tmp/wine_plik.trace")
uchwyt=$(awk '/CreateFileW L"ksiazkaadresowa.txt" GENERIC_WRITE/ {w = 1; next} w && /CreateFileW returning/ {print $NF; exit}' "$tmp/wine_plik.trace")
zapisy_rekordu=$(grep -c "trace:file:NtWriteFile ($(printf '0x%x' "$((16#${uchwyt:-0}))")," "$tmp/wine_plik.trace" || true)
[ "$(wc -c <"$tmp/praca/ksiazkaadresowa.txt")" = 5017 ] || zapisy_rekordu="record is not 5,017 bytes"
"$zrodla/scripts/wine.sh" stop
unset WINEPREFIX

przygotuj ""
(cd "$tmp/praca" && /usr/bin/time -v "$program" <"$tmp/partia_i_lista" >/dev/null 2>"$tmp/time")
pamiec_kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$tmp/time")

# Wall time: medians of repeated runs, as ratios against the minimal program.
for d in pusty 20 1000000 partia 3 16mib; do mkdir -p "$tmp/czas_$d"; done
cp "$tmp/20.txt" "$tmp/czas_20/ksiazkaadresowa.txt"
cp "$tmp/1000000.txt" "$tmp/czas_1000000/ksiazkaadresowa.txt"
uruchom() { echo "cd '$tmp/czas_$1' && exec '$2' <'$tmp/$3'"; }
hyperfine --warmup 3 --runs 30 --style none --export-csv "$tmp/czasy.csv" \
  --prepare "rm -f '$tmp/czas_partia/ksiazkaadresowa.txt'" \
  -n minimalny "$(uruchom pusty "$minimalny" wyjscie)" \
  -n "leave at once" "$(uruchom pusty "$program" wyjscie)" \
  -n "list all 20 records" "$(uruchom 20 "$program" lista)" \
  -n "list all 1000000 records" "$(uruchom 1000000 "$program" lista)" \
  -n "add 1000 entries" "$(uruchom partia "$program" partia_1000)" \
  -n "add 1000 entries without syncs" "eatmydata sh -c \"$(uruchom partia "$program" partia_1000)\"" >/dev/null 2>&1
# One entry appended to a file of 3 entries and to one of 16 MiB, each file laid anew and synced before
# a run, so that the entry's sync flushes the entry alone.
polozony() { echo "cp '$tmp/$1.txt' '$tmp/czas_$1/ksiazkaadresowa.txt' && sync '$tmp/czas_$1/ksiazkaadresowa.txt'"; }
hyperfine --warmup 3 --runs 30 --style none --export-csv "$tmp/czasy_dopisania.csv" \
  --prepare "$(polozony 3)" -n "add 1 entry to 3 entries" "$(uruchom 3 "$program" partia_1)" \
  --prepare "$(polozony 16mib)" -n "add 1 entry to 16 MiB" "$(uruchom 16mib "$program" partia_1)" \
  --prepare "$(polozony 16mib)" -n "minimal syncing append to 16 MiB" "$(uruchom 16mib "$minimalne_dopisanie" wyjscie)" \
  --prepare "$(polozony 16mib)" -n "wc -l of 16 MiB" "wc -l '$tmp/czas_16mib/ksiazkaadresowa.txt'" >/dev/null 2>&1
cat "$tmp/czasy_dopisania.csv" >>"$tmp/czasy.csv"
# A batch of 100 entries into the 16 MiB book: each entry counts the lines of the whole book anew.
hyperfine --warmup 1 --runs 10 --style none --export-csv "$tmp/czasy_partii.csv" \
  --prepare "$(polozony 16mib)" -n "add 100 entries to 16 MiB" "$(uruchom 16mib "$program" partia_100)" >/dev/null 2>&1
cat "$tmp/czasy_partii.csv" >>"$tmp/czasy.csv"
mediana() { awk -F, -v n="$1" '$1 == n {printf "%.2f", $4 * 1000}' "$tmp/czasy.csv"; }

zle=0
wiersz() { # figure, value, bound, holds (1/0)
  local ok=yes
  if [ "$4" != 1 ]; then ok=NO; zle=1; fi
  printf '| %-48s | %14s | %10s | %-5s |\n' "$1" "$2" "$3" "$ok"
}
ulamek() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
miesci() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b) ? 1 : 0}'; }

r_wczyt=$(ulamek "$ir_1m" "$ir_20")
r_start=$(ulamek "$ir_wyjscie" "$ir_minimalny")
na_wpis=$(awk -v a="$sc_1000" -v b="$sc_0" 'BEGIN {printf "%.3f", (a - b) / 1000}')
na_wpis_duzego=$(awk -v a="$sc_duzy_1" -v b="$sc_duzy_0" 'BEGIN {printf "%.3f", a - b}')
na_linie=$(ulamek "$zapisy_konsoli" "$linie_wyjscia")
# The system-call budget of one appended entry: the calls of bench/wywolania_wpisu.txt, one piece of
# the book for every file of the batch, and 0.1 for the reads of the typed input, 4 KiB (dozens of
# entries) at a time, and the one sync of a new file's folder.
lista=$zrodla/bench/wywolania_wpisu.txt
budzet() { # pieces of the book
  awk -v kawalki="$1" '!/^#/ && NF {n += $2 + $3 * kawalki} END {printf "%.1f", n + 0.1}' "$lista"
}
budzet_wpisu=$(budzet 1)
kawalki_duzego=$((($(wc -c <"$tmp/16mib.txt") + 65535) / 65536))
budzet_duzego=$(budzet "$kawalki_duzego")
# One entry into the 16 MiB book, call by call against the list: every call it makes beyond the run
# that adds none is a row, with as many as the row says.
rozne_wywolania=$(awk -v kawalki="$kawalki_duzego" '
  FILENAME == ARGV[1] { przed[$1] = $2; next }
  FILENAME == ARGV[2] { if ($2 - przed[$1] > 0) po[$1] = $2 - przed[$1]; next }
  !/^#/ && NF {
    ile = 0; k = split($1, nazwy, "|")
    for (i = 1; i <= k; i++) if (nazwy[i] in po) { ile += po[nazwy[i]]; delete po[nazwy[i]] }
    if (ile != $2 + $3 * kawalki) printf "%s: %d, listed %d; ", $1, ile, $2 + $3 * kawalki
  }
  END { for (n in po) printf "%s: %d, not listed; ", n, po[n] }' "$tmp/duzy_0" "$tmp/duzy_1" "$lista")
pamiec_mib=$(awk -v k="$pamiec_kib" 'BEGIN {printf "%.2f", k / 1024}')

echo "Measured on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m)"
echo
printf '| %-48s | %14s | %10s | %-5s |\n' figure value bound holds
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..50})" "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..12})" "-------"
wiersz "instructions, list all: 20 records" "$ir_20" "" 1
wiersz "instructions, list all: 1,000,000 records" "$ir_1m" "" 1
wiersz "loading cost ratio, 1,000,000 / 20 records" "$r_wczyt" "1.05" "$(miesci "$r_wczyt" 1.05)"
wiersz "instructions, leave at once" "$ir_wyjscie" "" 1
wiersz "instructions, minimal iostream program" "$ir_minimalny" "" 1
wiersz "start-up and exit ratio" "$r_start" "1.5" "$(miesci "$r_start" 1.5)"
wiersz "system calls per appended entry (1,000 entries)" "$na_wpis" "$budzet_wpisu" "$(miesci "$na_wpis" "$budzet_wpisu")"
wiersz "system calls, one entry appended to 16 MiB" "$na_wpis_duzego" "$budzet_duzego" "$(miesci "$na_wpis_duzego" "$budzet_duzego")"
wiersz "those calls by name, as wywolania_wpisu.txt" "${rozne_wywolania:+differ}${rozne_wywolania:-as listed}" "" "$([ -z "$rozne_wywolania" ] && echo 1 || echo 0)"
wiersz "instructions per book byte, one entry appended" "$na_bajt" "0.3" "$(miesci "$na_bajt" 0.3)"
wiersz "the same, as the Debian package builds it" "$na_bajt_paczki" "0.3" "$(miesci "$na_bajt_paczki" 0.3)"
wiersz "the same, RelWithDebInfo" "$na_bajt_relwithdebinfo" "0.3" "$(miesci "$na_bajt_relwithdebinfo" 0.3)"
# Where the compiler vectorises nothing (GCC at -Os): no worse than the search for each line end
# that the count replaced, which spent 3.1 here.
wiersz "the same, MinSizeRel" "$na_bajt_minsizerel" "3.0" "$(miesci "$na_bajt_minsizerel" 3.0)"
wiersz "syncs of the data file per appended record" "$syncow_na_wpis" "1.0" "$(awk -v a="$syncow_na_wpis" 'BEGIN {print (a == 1) ? 1 : 0}')"
wiersz "Windows console writes per line or prompt" "$na_linie" "1.1" "$(miesci "$na_linie" 1.1)"
wiersz "Windows writes per appended record (5,000 bytes)" "$zapisy_rekordu" "1.0" "$(miesci "$zapisy_rekordu" 1.0)"
wiersz "peak memory, 1,000 entries then a listing (MiB)" "$pamiec_mib" "8" "$(miesci "$pamiec_mib" 8)"
echo
echo "Wall time, medians of 30 runs (reported, not judged):"
m0=$(mediana minimalny)
echo "  minimal program: $m0 ms"
for n in "leave at once" "list all 20 records" "list all 1000000 records" "add 1000 entries" \
  "add 1000 entries without syncs"; do
  m=$(mediana "$n")
  printf '  %-28s %8s ms  %6s x the minimal program\n' "$n:" "$m" "$(ulamek "$m" "$m0")"
done
echo "  an entry appended to 3 entries: $(mediana "add 1 entry to 3 entries") ms; to 16 MiB: $(mediana "add 1 entry to 16 MiB") ms"
# The floor of an append to a large book: a syncing append that counts nothing, plus the fastest
# read of its lines there is.
m_dopisanie=$(mediana "add 1 entry to 16 MiB")
m_minimalne=$(mediana "minimal syncing append to 16 MiB")
m_wc=$(mediana "wc -l of 16 MiB")
echo "  16 MiB: minimal syncing append $m_minimalne ms, wc -l $m_wc ms; the entry appended is" \
  "$(ulamek "$m_dopisanie" "$(awk -v a="$m_minimalne" -v b="$m_wc" 'BEGIN {print a + b}')") x their sum (goal: 1.3)"
m_partia=$(awk -v m="$(mediana "add 100 entries to 16 MiB")" 'BEGIN {printf "%.2f", m / 100}')
echo "  a batch of 100 into 16 MiB: $m_partia ms an entry, $(ulamek "$m_partia" "$m_minimalne") x the minimal syncing append"
[ -z "$rozne_wywolania" ] || echo "The calls of one entry appended to 16 MiB differ from bench/wywolania_wpisu.txt: $rozne_wywolania"
exit $zle
