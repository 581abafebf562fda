#!/usr/bin/env bash
# Drives the program in a real terminal (tmux), as a person at the keyboard:
# every prompt must be on screen, with the cursor where the reply goes, before
# anything is typed.  Usage: terminal.sh [RUNNER...] PROGRAM, for example
# terminal.sh scripts/wine.sh uruchom build/test/windows/ksiazka_adresowa.exe (with WINEPREFIX
# set); KSIAZKA_KONIEC_LINII=crlf expects CR LF line ends in the data file, and KSIAZKA_TEKSTY names
# the program's texts as the build makes them for the shell (<build>/tests/teksty.sh).
set -euo pipefail

# The command, each word quoted for the shell that tmux starts; the program by its full path.
polecenie=""
for slowo in "${@:1:$#-1}"; do polecenie+="$(printf '%q' "$slowo") "; done
polecenie+=$(printf '%q' "$(realpath "${!#}")")
koniec=$'\n'
if [ "${KSIAZKA_KONIEC_LINII:-}" = crlf ]; then koniec=$'\r\n'; fi
katalog=$(mktemp -d)
gniazdo="$katalog/sock"
bledy=0

t() { tmux -S "$gniazdo" -f /dev/null "$@"; }
sprzatanie() {
  t kill-server 2>/dev/null || true
  rm -rf "$katalog"
}
trap sprzatanie EXIT

ekran() { t capture-pane -p -t ksiazka; }
kursor() { t display-message -p -t ksiazka '#{cursor_x} #{cursor_y}'; }

# The processor time used so far by what could still change the screen: the pane's session (the
# program, and under Wine its console host) and, under Wine, every process of the prefix (its
# wineserver, explorer, services). Empty while any thread of them, or the tmux server that draws
# their output, runs or waits for the disk, so that a busy or starved one never counts as idle. The
# tmux server's own time is left out: it is spent answering these polls.
z_prefiksu() {
  local zmienne
  [ -n "${WINEPREFIX:-}" ] || return 1
  case $2 in *".exe) "* | *"(wine"*) ;; *) return 1 ;; esac
  mapfile -d '' zmienne <"${1%/stat}/environ" 2>/dev/null || return 1
  [[ " ${zmienne[*]} " == *" WINEPREFIX=$WINEPREFIX "* ]]
}
spi() {
  local watek stan
  for watek in "$1"/task/*/stat; do
    read -r stan <"$watek" 2>/dev/null || continue
    case ${stan##*) } in S* | Z*) ;; *) return 1 ;; esac
  done
}
czas_procesora() {
  local suma=0 opis pola reszta
  spi "/proc/$serwer_tmux" || return 0
  for opis in /proc/[0-9]*/stat; do
    read -r pola <"$opis" 2>/dev/null || continue
    read -r -a reszta <<<"${pola##*) }"
    # After the name: state, ppid, pgrp, session, ..., then utime and stime as the 12th and 13th.
    if [ "${reszta[3]}" = "$sesja_programu" ] || z_prefiksu "$opis" "$pola"; then
      spi "${opis%/stat}" || return 0
      suma=$((suma + reszta[11] + reszta[12]))
    fi
  done
  echo "$suma"
}

# Polls every 50 ms until the condition (a command) holds. It fails as soon as it cannot hold: once
# the program has ended (its status is written), at once when that status is not 0 (it always
# leaves with 0, so it died), or else after 1 s more for the screen to be drawn; once the
# program waits for a key with the screen unchanged and nothing using the processor for 2 s,
# nothing more will come. 10 s at most in any case.
czekaj() {
  local opis=$1 po_koncu=0 proba ekran_przed="" czas_przed="" bez_zmian=0 teraz czas
  shift
  for proba in $(seq 200); do
    if "$@"; then return 0; fi
    if [ -f "$katalog/status" ] && { [ "$(cat "$katalog/status")" != 0 ] || ((++po_koncu > 20)); }; then
      echo "FAIL: the program ended, with status $(cat "$katalog/status"), before: $opis"
      echo "--- screen ---"
      ekran || true
      echo "--------------"
      exit 1
    fi
    if ((proba % 10 == 0)); then
      teraz=$(ekran 2>/dev/null || true)
      czas=$(czas_procesora)
      if [ -n "$czas" ] && [ "$czas" = "$czas_przed" ] && [ "$teraz" = "$ekran_przed" ]; then
        bez_zmian=$((bez_zmian + 1))
      else
        bez_zmian=0
      fi
      ekran_przed=$teraz czas_przed=$czas
      if ((bez_zmian >= 4)); then
        echo "FAIL: the program waits for a key, idle with the screen unchanged for 2 s, before: $opis"
        echo "--- screen ---"
        echo "$teraz"
        echo "--------------"
        exit 1
      fi
    fi
    sleep 0.05
  done
  echo "FAIL: timed out waiting for: $opis"
  echo "--- screen ---"
  ekran || true
  echo "--------------"
  exit 1
}

na_ekranie() { ekran | grep -qF -- "$1"; }
# The program's texts, as every suite has them (the build makes KSIAZKA_TEKSTY, <build>/tests/teksty.sh,
# from tests/teksty.h); the screen shows the menu without its last line end.
# shellcheck source=/dev/null
source "${KSIAZKA_TEKSTY:?KSIAZKA_TEKSTY must name the texts the build makes, <build>/tests/teksty.sh}"
MENU=${MENU%$'\n'}
linie_menu=$(wc -l <<<"$MENU")
# The menu, whole, right after the given last line of a command, at the bottom of the output.
menu_po() { [ "$(ekran | grep -v '^$' | tail -$((linie_menu + 1)))" = "$1"$'\n'"$MENU" ]; }
tylko_menu() { [ "$(ekran | grep -v '^$')" = "$MENU" ]; }
kursor_w() { [ "$(kursor)" = "$1 $2" ]; }

# The line a text stands on, counting from 0 (its last appearance).
linia_z() { ekran | grep -nF -- "$1" | tail -1 | cut -d: -f1 | awk '{print $1 - 1}'; }

sprawdz() {
  local opis=$1
  shift
  if "$@"; then
    echo "ok: $opis"
  else
    echo "FAIL: $opis (cursor: $(kursor))"
    ekran
    bledy=$((bledy + 1))
  fi
}

pisz() {
  t send-keys -t ksiazka -l -- "$1"
  t send-keys -t ksiazka Enter
}

sesja=0
start() {
  # A server of its own for each session: a killed one may still hold the last socket a moment.
  sesja=$((sesja + 1))
  gniazdo="$katalog/sock$sesja"
  rm -rf "$katalog/praca" "$katalog/status"
  mkdir "$katalog/praca"
  t new-session -d -s ksiazka -x 120 -y 40 -c "$katalog/praca" \
    "$polecenie; echo \$? > '$katalog/status'; exec sleep 600"
  sesja_programu=$(t display-message -p -t ksiazka '#{pane_pid}')
  serwer_tmux=$(t display-message -p '#{pid}')
}

# A prompt that takes its reply on the same line: on screen, cursor right after it.
zachecta() {
  local tekst=$1 odpowiedz=$2
  czekaj "$tekst" na_ekranie "${tekst% }"
  local y
  y=$(linia_z "${tekst% }")
  czekaj "cursor after '$tekst'" kursor_w "${#tekst}" "$y"
  echo "ok: '$tekst' with the cursor after it"
  pisz "$odpowiedz"
}

status_0() { [ -f "$katalog/status" ] && [ "$(cat "$katalog/status")" = 0 ]; }

# A session: add one entry, show it both ways, leave.
start
czekaj "the menu" tylko_menu
sprawdz "cursor on the line after the menu" kursor_w 0 "$linie_menu"
pisz 1
czekaj "the count prompt" na_ekranie "${ILE% $'\n'}"
sprawdz "the count is typed on the next line" kursor_w 0 "$(($(linia_z "${ILE% $'\n'}") + 1))"
pisz 1
zachecta "$IMIE" Jan
zachecta "$NAZWISKO" Kowalski
zachecta "$ULICA" Dluga
zachecta "$DOM" 12
zachecta "$LOKAL" -5
zachecta "$TELEFON" 123456789
czekaj "the menu right after adding" menu_po "${TELEFON}123456789"
sprawdz "cursor below the menu after adding" kursor_w 0 "$(($(linia_z "${MENU##*$'\n'}") + 1))"
pisz 3
czekaj "the menu right after the listing" menu_po "${LISTA_TELEFON}123456789"
sprawdz "the listing shows the entry" na_ekranie "${LISTA_LOKAL}-5"
pisz 2
czekaj "the entry number prompt" na_ekranie "${NR%$'\n'}"
sprawdz "the entry number is typed on the next line" kursor_w 0 "$(($(linia_z "${NR%$'\n'}") + 1))"
pisz 1
czekaj "the menu right after the entry" menu_po "${POKAZ_TELEFON}123456789"
sprawdz "the entry shows its fields" na_ekranie "${POKAZ_LOKAL}-5"
pisz 4
czekaj "exit status 0" status_0
rekord=""
for pole in Jan Kowalski Dluga 12 -5 123456789; do rekord+=$pole$koniec; done
sprawdz "the data file holds the entry" cmp -s <(printf '%s' "$rekord") "$katalog/praca/ksiazkaadresowa.txt"
t kill-server

# A show command with no data file ends the program on its message, with no line end.
start
czekaj "the menu" tylko_menu
pisz 3
czekaj "exit status 0 on a missing file" status_0
# Polled: Wine's console host may draw the last output a moment after the program has ended.
ostatnia_linia() { [ "$(ekran | grep -v '^$' | tail -1)" = "$1" ]; }
czekaj "the message as the last thing on the screen" ostatnia_linia "$NIE_OTWORZY"
czekaj "the cursor after the message" kursor_w "${#NIE_OTWORZY}" "$(linia_z "$NIE_OTWORZY")"
echo "ok: the message is the last thing on the screen, the cursor after it"
t kill-server

# A house number 12a: the entry is dropped, the line that says so is the last thing before the
# menu, and the program ends there with status 0, leaving no file.
start
czekaj "the menu" tylko_menu
pisz 1
czekaj "the count prompt" na_ekranie "${ILE% $'\n'}"
pisz 1
zachecta "$IMIE" Jan
zachecta "$NAZWISKO" Kowalski
zachecta "$ULICA" Dluga
zachecta "$DOM" 12a
czekaj "the line right after the apartment prompt, then the menu" menu_po "$LOKAL${ZLA_LICZBA%$'\n'}"
czekaj "exit status 0 after a dropped entry" status_0
sprawdz "no data file" test ! -e "$katalog/praca/ksiazkaadresowa.txt"
t kill-server

if ((bledy)); then
  echo "$bledy terminal check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
