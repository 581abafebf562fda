#!/usr/bin/env bash
# What cmake --install lays out under a prefix: the optimised program in bin/,
# its manual page and its documents, uncompressed, and nothing meant for the project's own Debian
# package alone.
# Usage: tests/kroki/instalacja.sh PREFIX
set -euo pipefail
prefiks=$(cd "$1" && pwd)
# shellcheck source=scripts/wpis.sh
. "$(dirname "$0")/../../scripts/wpis.sh"
blad() {
  echo "FAIL: $*"
  exit 1
}
# The documents plain, for a distribution's packaging tools to compress.
for plik in bin/ksiazka_adresowa share/man/man1/ksiazka_adresowa.1 share/doc/ksiazka-adresowa/README.md \
  share/doc/ksiazka-adresowa/LICENSE share/doc/ksiazka-adresowa/NEWS; do
  [ -f "$prefiks/$plik" ] || blad "the install lacks $plik"
done
for plik in share/lintian share/doc/ksiazka-adresowa/copyright share/doc/ksiazka-adresowa/changelog.gz; do
  [ ! -e "$prefiks/$plik" ] || blad "the install holds $plik, the Debian package's own"
done
[ -z "$(find "$prefiks" -name '*.gz')" ] || blad "the install holds compressed files: $(find "$prefiks" -name '*.gz')"
# An optimised build inlines the iostream calls a debug build leaves in place, and has no debug info.
file "$prefiks/bin/ksiazka_adresowa" | grep -q 'with debug_info' && blad "the installed program is a debug build"
praca=$(mktemp -d)
trap 'rm -rf "$praca"' EXIT
telefon_listy=$(tekst LISTA_TELEFON)
# Its whole output first: grep -q ends at the line it looks for, and the program, cut off, fails the pipe.
wyjscie=$(printf '1\n1\n%s\n3\n4\n' "$JAN" | (cd "$praca" && "$prefiks/bin/ksiazka_adresowa"))
grep -qF "$telefon_listy$JAN_TELEFON" <<<"$wyjscie" || blad "the installed program does not save and list an entry"
echo "ok: $prefiks holds an optimised program, its manual page and its documents"
