#!/usr/bin/env bash
# The release files, made with the README's commands and checked as a user gets them.
# Usage: paczki.sh STEP SOURCE_DIR BUILD_DIR VERSION, where STEP is one of
#   deb          make the .deb (cmake --workflow --preset package) and unpack it into BUILD_DIR/deb-root
#   lintian      lintian finds nothing in the .deb, not even at the level of information, but the
#                one override the package ships (packaging/lintian-overrides)
#   man          the unpacked manual page is clean under mandoc and groff, and man renders it
#   instaluj     dpkg -i the .deb; the command and its manual page are where man and PATH look
#   usun         dpkg -r leaves none of the package's files behind
#   windows      make the ZIP and the installer (cmake --workflow --preset package-windows), unpack the ZIP
#   nsis         install silently into a fresh Wine prefix (WINEPREFIX) and check what it laid down
#   skrot        the Start-menu shortcut's command runs the program in the user's profile folder
#   odinstaluj   the uninstaller removes the program and leaves the user's data file
#   nastepna     in a scratch clone, an uncommitted next release (the next patch number) dated by its new
#                changelog entry: the .deb's files and manual page carry that date; its installer is left
#                for aktualizacja
#   aktualizacja the installer into a folder of the user's choice, an upgrade to the next while the program
#                runs (refused, registry untouched), then after it ends (in place, one uninstall entry)
#   powtarzalnosc  two clones of the commit in two folders, under other umasks, time zones and locales,
#                give byte-identical .deb, .zip and installer
# The packages are made in BUILD_DIR/package and BUILD_DIR/package-windows, the folders of the
# README's presets inside this build tree, so that two trees tested at once keep their own.
set -euo pipefail

krok=$1 zrodla=$2 budowa=$3 wersja=$4
# shellcheck source=scripts/wpis.sh
. "$zrodla/scripts/wpis.sh"
pakiet=ksiazka-adresowa
architektura=$(dpkg --print-architecture)
deb=$budowa/package/${pakiet}_${wersja}_$architektura.deb
# lintian leaves temporary files of its own behind: in this build tree, not the system's (Wine
# cannot take a TMPDIR, see scripts/wine.sh, and keeps its own in its prefix).
export TMPDIR=$budowa/tmp
mkdir -p "$TMPDIR"
win=$budowa/package-windows/$pakiet-$wersja-win64
korzen=$budowa/deb-root
zip=$budowa/zip
nazwa_programu="Ksiazka adresowa"
nazwa_polska="Książka adresowa" # as a person reads it: the Start menu, the list of programs
nastepna=$budowa/nastepna       # the scratch clone of the next release
wersja_nastepna=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$wersja")
# What the installer lays down, seen from Linux, and the same folder as Windows names it.
program_files() { echo "$WINEPREFIX/drive_c/Program Files/$nazwa_programu"; }
program_win="C:\\Program Files\\$nazwa_programu\\ksiazka_adresowa.exe"
skrot_lnk() { echo "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$nazwa_polska/$nazwa_polska.lnk"; }
profil() { echo "$WINEPREFIX/drive_c/users/$(id -un)"; }
klucz='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ksiazka-adresowa'

blad() {
  echo "FAIL: $*"
  exit 1
}
# Every Windows program runs with the environment Wine needs.
wine() { "$zrodla/scripts/wine.sh" uruchom "$@"; }
# Starts an installed .exe (its Windows path) on a FIFO kept open as descriptor 7, and returns once
# its menu is out; zakoncz_biegnacy ends it.
biegnacy() { # Windows path of the program
  fifo=$(mktemp -u)
  menu=$(mktemp)
  mkfifo "$fifo"
  (cd "$WINEPREFIX/drive_c" && exec "$zrodla/scripts/wine.sh" uruchom "$1" <"$fifo" >"$menu" 2>&1) &
  biegnacy_pid=$!
  exec 7>"$fifo"
  ostatnia_opcja=$(tekst MENU | sed -n 6p)
  until grep -qF "$ostatnia_opcja" "$menu"; do
    kill -0 "$biegnacy_pid" 2>/dev/null || blad "the installed program ended before its menu: $(cat "$menu")"
    sleep 0.05
  done
}
zakoncz_biegnacy() {
  echo 4 >&7
  exec 7>&-
  wait "$biegnacy_pid"
  rm -f "$fifo" "$menu"
}
# A package preset's workflow, configured into a folder of this build tree: SOURCE PRESET FOLDER.
paczka() {
  cmake --preset "$2" -S "$1" -B "$3" >/dev/null
  cmake --build "$3" >/dev/null
  (cd "$3" && cpack >/dev/null)
}
# The uninstall key as Windows holds it, in UTF-8 (reg query would show the Polish letters best-fit).
rejestr() {
  local plik
  plik=$(mktemp)
  if wine reg export "$klucz" 'Z:'"${plik//\//\\}" /y </dev/null >/dev/null 2>&1; then iconv -f UTF-16 -t UTF-8 "$plik" | tr -d '\r'; fi
  rm -f "$plik"
}
# Every LF in the file comes after a CR.
crlf() { [ "$(tr -cd '\n' <"$1" | wc -c)" = "$(grep -c $'\r$' "$1")" ]; }

case "$krok" in
deb)
  paczka "$zrodla" package "$budowa/package"
  [ -f "$deb" ] || blad "no $deb"
  rm -rf "$korzen"
  dpkg-deb -x "$deb" "$korzen"
  dpkg-deb -I "$deb"
  dpkg-deb -c "$deb"
  for plik in usr/bin/ksiazka_adresowa usr/share/man/man1/ksiazka_adresowa.1.gz \
    usr/share/doc/$pakiet/copyright usr/share/doc/$pakiet/changelog.gz usr/share/doc/$pakiet/README.md.gz; do
    [ -f "$korzen/$plik" ] || blad "the package lacks $plik"
  done
  opis=$(file -b "$korzen/usr/bin/ksiazka_adresowa")
  grep -q 'pie executable' <<<"$opis" && grep -q ', stripped$' <<<"$opis" || blad "not a stripped PIE: $opis"
  utwardzenie=$(hardening-check "$korzen/usr/bin/ksiazka_adresowa" || true)
  echo "$utwardzenie"
  for cecha in "Position Independent Executable" "Stack protected" "Read-only relocations" "Immediate binding"; do
    grep -q "^ $cecha: yes" <<<"$utwardzenie" || blad "hardening-check: $cecha is not yes"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$wersja" ] || blad "package version is not $wersja"
  zcat "$korzen/usr/share/doc/$pakiet/changelog.gz" | head -1 | grep -qF "$pakiet ($wersja)" ||
    blad "the changelog does not start with $wersja"
  echo "ok: $deb unpacked into $korzen"
  ;;
lintian)
  lintian --fail-on error,warning,info --display-info --pedantic "$deb"
  # Shown for review, and no other: lintian counts a shown override as a failure, hence a second run.
  uchylone=$(lintian --display-info --pedantic --show-overrides "$deb" | grep '^O:' || true)
  echo "$uchylone"
  [ "$uchylone" = "O: $pakiet: hardening-no-fortify-functions [usr/bin/ksiazka_adresowa]" ] ||
    blad "lintian overrides other than the one shipped: $uchylone"
  echo "ok: lintian found nothing"
  ;;
man)
  # mandoc takes the section from the file name, so the page keeps its own name.
  katalog=$(mktemp -d)
  trap 'rm -rf "$katalog"' EXIT
  strona=$katalog/ksiazka_adresowa.1
  zcat "$korzen/usr/share/man/man1/ksiazka_adresowa.1.gz" >"$strona"
  mandoc -Tlint -W all "$strona"
  [ -z "$(groff -man -ww -z "$strona" 2>&1)" ] || blad "groff warns: $(groff -man -ww -z "$strona" 2>&1)"
  # Rendered by mandoc, with its overstrikes taken out: man -l runs its renderer in a sandbox that
  # a shifted clock (libfaketime, as reprotest uses) breaks.
  tekst=$(mandoc -T utf8 -O width=80 "$strona" | sed 's/.\x08//g')
  for czesc in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES DIAGNOSTICS "ksiazka-adresowa $wersja"; do
    grep -qF "$czesc" <<<"$tekst" || blad "the rendered page lacks '$czesc'"
  done
  echo "ok: the manual page is clean and renders"
  ;;
instaluj)
  dpkg -i "$deb"
  [ "$(command -v ksiazka_adresowa)" = /usr/bin/ksiazka_adresowa ] || blad "ksiazka_adresowa is not on PATH"
  [ "$(man -w ksiazka_adresowa)" = /usr/share/man/man1/ksiazka_adresowa.1.gz ] || blad "man -w does not find the page"
  echo "ok: installed"
  ;;
usun)
  pliki=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}')
  dpkg -r "$pakiet"
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pakiet" 2>/dev/null || echo not-installed)
  [ "$status" = not-installed ] || blad "after dpkg -r the package is '$status'"
  for plik in $pliki; do [ ! -e "$plik" ] || blad "dpkg -r left $plik"; done
  [ ! -e "/usr/share/doc/$pakiet" ] || blad "dpkg -r left /usr/share/doc/$pakiet"
  echo "ok: removed without a trace"
  ;;
windows)
  paczka "$zrodla" package-windows "$budowa/package-windows"
  [ -f "$win.zip" ] && [ -f "$win.exe" ] || blad "no $win.zip or $win.exe"
  rm -rf "$zip"
  mkdir -p "$zip"
  unzip -q "$win.zip" -d "$zip"
  rozpakowany=$zip/$pakiet-$wersja-win64
  for plik in ksiazka_adresowa.exe README.txt LICENSE.txt; do
    [ -f "$rozpakowany/$plik" ] || blad "the ZIP lacks $plik"
  done
  crlf "$rozpakowany/README.txt" && crlf "$rozpakowany/LICENSE.txt" || blad "README or LICENSE is not CR LF text"
  # The readme as a Windows user opens it in Notepad: UTF-8 marked as such, plain text, for users.
  [ "$(head -c 3 "$rozpakowany/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    blad "README.txt has no UTF-8 byte order mark, so Notepad may show its Polish letters wrong"
  iconv -f UTF-8 -t UTF-8 "$rozpakowany/README.txt" >/dev/null || blad "README.txt is not UTF-8"
  for znacznik in '```' '<!--' 'cmake' 'apt-get' '](' '**'; do
    if grep -qF -- "$znacznik" "$rozpakowany/README.txt"; then blad "README.txt holds $znacznik, the developers' Markdown"; fi
  done
  grep -qF "$nazwa_polska" "$rozpakowany/README.txt" || blad "README.txt does not name the program"
  # file 5.44 says "PE32+ executable (console) x86-64 (stripped to external PDB)", 5.46 "PE32+ executable
  # for MS Windows 5.02 (console), x86-64 (stripped to external PDB)".
  file -b "$rozpakowany/ksiazka_adresowa.exe" | grep -E '^PE32\+ executable' | grep -F '(console)' | grep -F 'x86-64' |
    grep -q 'stripped' ||
    blad "not a stripped 64-bit console .exe: $(file "$rozpakowany/ksiazka_adresowa.exe")"
  # The version resource, as Windows' Properties reads it.
  # Taken whole first: grep -q would end at its line, and strings, cut off, fail the pipe.
  napisy=$(x86_64-w64-mingw32-strings -el "$rozpakowany/ksiazka_adresowa.exe")
  grep -qx "$wersja" <<<"$napisy" || blad "no version $wersja in the .exe's resources"
  file "$win.exe" | grep -q 'PE32+' || blad "the installer is not 64-bit: $(file "$win.exe")"
  echo "ok: the ZIP and the installer are made"
  ;;
nsis)
  "$zrodla/scripts/wine.sh" start
  # What the first release's installer left in the Start menu, its folder named without Polish
  # letters: the upgrade removes it.
  stary_skrot=$(dirname "$(dirname "$(skrot_lnk)")")/$nazwa_programu/$nazwa_programu.lnk
  mkdir -p "$(dirname "$stary_skrot")"
  printf 'L' >"$stary_skrot"
  wine "$win.exe" /S </dev/null
  [ ! -e "$(dirname "$stary_skrot")" ] || blad "the first release's Start-menu folder is still there"
  # The installer's exit status says little: check what it laid down.
  for plik in ksiazka_adresowa.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$(program_files)/$plik" ] || blad "the installer did not lay down $plik"
  done
  cmp -s "$(program_files)/ksiazka_adresowa.exe" "$zip/$pakiet-$wersja-win64/ksiazka_adresowa.exe" ||
    blad "the installed .exe differs from the ZIP's"
  klucz_teraz=$(rejestr)
  echo "$klucz_teraz"
  for wartosc in "\"DisplayName\"=\"$nazwa_polska\"" "\"DisplayVersion\"=\"$wersja\"" \
    "\"Publisher\"=\"the Ksiazka adresowa authors\"" "\"DisplayIcon\"=\"${program_win//\\/\\\\},0\"" \
    "\"InstallLocation\"=\"C:\\\\Program Files\\\\$nazwa_programu\""; do
    grep -qF "$wartosc" <<<"$klucz_teraz" || blad "the uninstall key lacks: $wartosc"
  done
  # Its size as Programs and Features shows it, in KiB: about the .exe's.
  rozmiar=$(sed -n 's/^"EstimatedSize"=dword:0*\([0-9a-f]*\)$/\1/p' <<<"$klucz_teraz")
  [ -n "$rozmiar" ] && [ "$((16#$rozmiar))" -ge "$(($(stat -c %s "$(program_files)/ksiazka_adresowa.exe") / 1024))" ] ||
    blad "no EstimatedSize of at least the program's size"
  [ -f "$(skrot_lnk)" ] || blad "no Start-menu shortcut"
  echo "ok: installed into $(program_files)"
  ;;
skrot)
  # The shortcut's start folder and command, as the .lnk stores them.
  napisy=$(strings -el "$(skrot_lnk)")
  echo "$napisy"
  grep -qx 'C:\\users\\'"$(id -un)" <<<"$napisy" || blad "the shortcut does not start in the profile folder"
  polecenie=$(grep -o '/k .*' <<<"$napisy") || blad "the shortcut does not keep its window open with cmd /k"
  # Run what the shortcut runs, from another folder, as a batch file: the entry lands in the profile.
  rm -f "$(profil)/ksiazkaadresowa.txt"
  printf '%s\r\n' "${polecenie#/k }" >"$WINEPREFIX/drive_c/skrot.bat"
  (cd "$WINEPREFIX/drive_c" && printf '1\n1\n%s\n4\n' "$JAN" | wine cmd /c 'C:\skrot.bat' >/dev/null)
  [ "$(cat "$(profil)/ksiazkaadresowa.txt")" = "$(jan_rekord $'\r\n')" ] ||
    blad "the shortcut's program did not save into the profile folder"
  echo "ok: the shortcut runs the program in the profile folder"
  ;;
odinstaluj)
  # Nothing installed (the install step failed or never ran, and says so): nothing to clean up.
  if [ ! -e "$(program_files)" ]; then
    echo "ok: nothing was installed"
    exit 0
  fi
  dane="$(profil)/ksiazkaadresowa.txt"
  [ -f "$dane" ] || jan_rekord $'\r\n' >"$dane"
  przed=$(od -c "$dane")
  # While the program runs: refused with status 2, nothing removed. Run in place (_?=, which must
  # stand unquoted at the end of the command line, so from a batch file), the uninstaller gives its
  # own status; otherwise it copies itself away and returns at once.
  biegnacy "$program_win"
  printf '"%s" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' "${program_win%\\*}\\Uninstall.exe" "${program_win%\\*}" \
    >"$WINEPREFIX/drive_c/odinstaluj.bat"
  status=0
  (cd "$WINEPREFIX/drive_c" && wine cmd /c 'C:\odinstaluj.bat' </dev/null >/dev/null) || status=$?
  [ "$status" = 2 ] || blad "an uninstall while the program runs ended with status $status, not 2"
  for plik in ksiazka_adresowa.exe Uninstall.exe; do
    [ -f "$(program_files)/$plik" ] || blad "an uninstall refused while the program runs removed $plik"
  done
  [ -e "$(skrot_lnk)" ] || blad "an uninstall refused while the program runs removed the shortcut"
  wine reg query "$klucz" </dev/null >/dev/null 2>&1 || blad "an uninstall refused while the program runs removed its key"
  zakoncz_biegnacy
  echo "ok: the uninstall is refused with status 2 while the program runs"
  wine "$(program_files)/Uninstall.exe" /S </dev/null
  # The uninstaller copies itself away and returns at once; the removal goes on after it.
  for _ in $(seq 300); do
    [ -e "$(program_files)" ] || break
    sleep 0.1
  done
  [ ! -e "$(program_files)" ] || blad "the program's folder is still there: $(ls "$(program_files)")"
  [ ! -e "$(skrot_lnk)" ] || blad "the shortcut is still there"
  if wine reg query "$klucz" </dev/null >/dev/null 2>&1; then blad "the uninstall key is still there"; fi
  [ "$(od -c "$dane")" = "$przed" ] || blad "the user's data file was touched"
  "$zrodla/scripts/wine.sh" stop
  echo "ok: uninstalled; the data file stays"
  ;;
nastepna)
  # The tree as a maintainer leaves it before committing a release: a new version and a changelog
  # entry of a later date, neither committed.
  rm -rf "$nastepna"
  git clone -q "$zrodla" "$nastepna"
  data="Fri, 01 Jan 2027 08:00:00 +0000"
  sed -i "s/^project(ksiazka_adresowa VERSION $wersja /project(ksiazka_adresowa VERSION $wersja_nastepna /" \
    "$nastepna/CMakeLists.txt"
  {
    printf '%s (%s) unstable; urgency=medium\n\n  * A later release.\n\n' "$pakiet" "$wersja_nastepna"
    printf ' -- Ksiazka adresowa developers <developers@ksiazka-adresowa.example>  %s\n\n' "$data"
    cat "$zrodla/packaging/changelog"
  } >"$nastepna/packaging/changelog"
  (cd "$nastepna" && env -u SOURCE_DATE_EPOCH cmake --workflow --preset package >/dev/null &&
    env -u SOURCE_DATE_EPOCH cmake --workflow --preset package-windows >/dev/null)
  deb_nastepny=$nastepna/build/package/${pakiet}_${wersja_nastepna}_$architektura.deb
  [ "$(dpkg-deb -f "$deb_nastepny" Version)" = "$wersja_nastepna" ] || blad "the scratch release is not $wersja_nastepna"
  czasy=$(dpkg-deb --fsys-tarfile "$deb_nastepny" | TZ=UTC tar -tv | awk '{print $4, $5}' | sort -u)
  [ "$czasy" = "2027-01-01 08:00" ] || blad "the .deb's files are not dated by the changelog: $czasy"
  dpkg-deb --fsys-tarfile "$deb_nastepny" | tar -xO ./usr/share/man/man1/ksiazka_adresowa.1.gz | zcat | head -1 |
    grep -q '^\.TH KSIAZKA_ADRESOWA 1 2027-01-01 "ksiazka-adresowa '"$wersja_nastepna"'"' || blad "the manual page's .TH is not 2027-01-01"
  echo "ok: release $wersja_nastepna is dated by its changelog entry, $data"
  ;;
aktualizacja)
  nowy=$nastepna/build/package-windows/$pakiet-$wersja_nastepna-win64
  wybrany="$WINEPREFIX/drive_c/Programy/Ksiazka"
  "$zrodla/scripts/wine.sh" start
  wine "$win.exe" /S '/D=C:\Programy\Ksiazka' </dev/null
  [ -f "$wybrany/ksiazka_adresowa.exe" ] || blad "the installer did not honour /D"
  # Upgrading while the program runs (reading from a FIFO kept open): refused, nothing changed. It
  # runs once its menu is out.
  biegnacy 'C:\Programy\Ksiazka\ksiazka_adresowa.exe'
  status=0
  wine "$nowy.exe" /S </dev/null || status=$?
  [ "$status" -ne 0 ] || blad "the upgrade over a running program reported success"
  rejestr | grep -qx '"DisplayVersion"="'"$wersja"'"' || blad "a refused upgrade changed DisplayVersion"
  cmp -s "$wybrany/ksiazka_adresowa.exe" "$zip/$pakiet-$wersja-win64/ksiazka_adresowa.exe" ||
    blad "a refused upgrade changed the program"
  zakoncz_biegnacy
  echo "ok: refused with status $status while the program runs"
  # Once it has ended: in place, in the folder chosen before, with one uninstall entry.
  wine "$nowy.exe" /S </dev/null
  klucz_po=$(rejestr)
  grep -qx '"DisplayVersion"="'"$wersja_nastepna"'"' <<<"$klucz_po" || blad "the upgrade did not register $wersja_nastepna"
  grep -qxF '"InstallLocation"="C:\\Programy\\Ksiazka"' <<<"$klucz_po" || blad "the upgrade moved the install"
  [ ! -e "$(program_files)" ] || blad "the upgrade made a second copy in Program Files"
  wpisy=$(wine reg query "${klucz%\\*}" </dev/null | grep -ci ksiazka || true)
  [ "$wpisy" = 1 ] || blad "$wpisy uninstall entries"
  unzip -p "$nowy.zip" "$pakiet-$wersja_nastepna-win64/ksiazka_adresowa.exe" | cmp -s - "$wybrany/ksiazka_adresowa.exe" ||
    blad "the chosen folder does not hold $wersja_nastepna's program"
  echo "ok: upgraded in place in C:\Programy\Ksiazka"
  # This release's installer over the newer one, silently: refused with its own code, nothing changed.
  status=0
  wine "$win.exe" /S </dev/null || status=$?
  [ "$status" = 3 ] || blad "a downgrade ended with status $status, not 3"
  rejestr | grep -qx '"DisplayVersion"="'"$wersja_nastepna"'"' || blad "a refused downgrade changed DisplayVersion"
  unzip -p "$nowy.zip" "$pakiet-$wersja_nastepna-win64/ksiazka_adresowa.exe" | cmp -s - "$wybrany/ksiazka_adresowa.exe" ||
    blad "a refused downgrade changed the program"
  "$zrodla/scripts/wine.sh" stop
  echo "ok: a downgrade is refused with status 3"
  ;;
powtarzalnosc)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  # Two builders who share nothing but the commit: another folder, umask, time zone and locale.
  for kopia in "$tmp/a/$pakiet" "$tmp/druga/sciezka/inna"; do
    git clone -q "$zrodla" "$kopia"
  done
  (cd "$tmp/a/$pakiet" && umask 022 && export TZ=UTC LC_ALL=C &&
    cmake --workflow --preset package >/dev/null && cmake --workflow --preset package-windows >/dev/null)
  (cd "$tmp/druga/sciezka/inna" && umask 002 && export TZ=Asia/Tokyo LC_ALL=C.UTF-8 &&
    cmake --workflow --preset package >/dev/null && cmake --workflow --preset package-windows >/dev/null)
  for plik in "build/package/${pakiet}_${wersja}_$architektura.deb" "build/package-windows/$pakiet-$wersja-win64.zip" \
    "build/package-windows/$pakiet-$wersja-win64.exe"; do
    cmp "$tmp/a/$pakiet/$plik" "$tmp/druga/sciezka/inna/$plik" || blad "$plik differs between two builds of one commit"
    echo "ok: $plik is byte-identical in both builds"
  done
  ;;
*) blad "unknown step $krok" ;;
esac
