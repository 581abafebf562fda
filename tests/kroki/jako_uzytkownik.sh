#!/usr/bin/env bash
# Runs the fault and dialogue suites of a test build once more as an ordinary user, on the Linux
# program and on the .exe under Wine with a Wine prefix of that user's own: a test that passes only
# as root fails here. Root alone can switch users, so CI runs it (.ci/run); it makes the account
# ksiazka-test when it is missing, and removes it again at the end, with its home, its processes and
# its Wine server folders, whether or not a suite failed.
# Usage: tests/kroki/jako_uzytkownik.sh BUILD_DIR (build/test).
set -euo pipefail
zrodla=$(cd "$(dirname "$0")/../.." && pwd)
budowa=$(cd "$1" && pwd)
uzytkownik=ksiazka-test
[ "$(id -u)" = 0 ] || {
  echo "$0: run it as root, to become $uzytkownik" >&2
  exit 2
}
kopia=$(mktemp -d /tmp/ksiazka-uzytkownik-XXXXXX)
nowy=0
uid=
# The account's processes in this script's own root: a root of another release beside it may run an
# account of the same name and number.
procesy_konta() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$(stat -c %u "$p" 2>/dev/null)" = "$uid" ] && [ "$p/root" -ef /proc/self/root ]; then
      echo "${p#/proc/}"
    fi
  done
}
sprzatnij() {
  rm -rf "$kopia"
  if ((nowy)); then
    # A wineserver of the account's outlives a suite that failed; the account cannot go before it.
    for ((i = 0; i < 100; i++)); do
      zywe=$(procesy_konta)
      [ -n "$zywe" ] || break
      # shellcheck disable=SC2086 # the list is words
      kill -KILL $zywe 2>/dev/null || true
      sleep 0.1
    done
    # Whatever the new account made in the temporary folder is its Wine's server folders.
    find /tmp -mindepth 1 -maxdepth 1 -uid "$uid" -exec rm -rf {} +
    userdel --remove "$uzytkownik" 2>/dev/null || {
      echo "$0: cannot remove the account $uzytkownik" >&2
      exit 1
    }
  fi
}
trap sprzatnij EXIT
if ! id "$uzytkownik" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$uzytkownik"
  nowy=1
fi
uid=$(id -u "$uzytkownik")
dom=$(getent passwd "$uzytkownik" | cut -d: -f6)

# The build tree may sit where that user cannot reach (under /root): the suites and the programs
# are copied into a folder of the user's own.
cp "$budowa/ksiazka_adresowa" "$budowa/tests/awarie" "$budowa/tests/dialogi" "$budowa/tests/libzaklocenia.so" \
  "$budowa/windows/ksiazka_adresowa.exe" "$budowa/tests/trzymacz.exe" "$zrodla/scripts/wine.sh" "$kopia/"
chown -R "$uzytkownik:" "$kopia"
chmod 755 "$kopia"

# A login's environment: the user's home, no locale, nothing of root's.
jako() {
  (cd "$kopia" && setpriv --reuid="$uzytkownik" --regid="$uzytkownik" --init-groups \
    env -i HOME="$dom" USER="$uzytkownik" LOGNAME="$uzytkownik" PATH=/usr/local/bin:/usr/bin:/bin "$@")
}
linux="KSIAZKA_PROGRAM='$kopia/ksiazka_adresowa'"
jako env "$linux" KSIAZKA_ZAKLOCENIA="$kopia/libzaklocenia.so" ./awarie --gtest_brief=1
jako env "$linux" ./dialogi --gtest_brief=1

prefiks=$dom/wine-prefix
windows="KSIAZKA_PROGRAM='$kopia/wine.sh' uruchom '$kopia/ksiazka_adresowa.exe'"
jako env WINEPREFIX="$prefiks" ./wine.sh start
status=0
jako env WINEPREFIX="$prefiks" KSIAZKA_KONIEC_LINII=crlf KSIAZKA_TRZYMACZ="$kopia/trzymacz.exe" "$windows" ./awarie \
  --gtest_brief=1 || status=$?
jako env WINEPREFIX="$prefiks" KSIAZKA_KONIEC_LINII=crlf "$windows" ./dialogi --gtest_brief=1 || status=$?
jako env WINEPREFIX="$prefiks" ./wine.sh stop
exit "$status"
