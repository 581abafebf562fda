#!/usr/bin/env bash
# The README followed word for word on the other supported Debian release than this machine's (13
# on a Debian 12 machine, 12 on a Debian 13 one), as a newcomer would: a fresh root made by
# mmdebstrap, a base system with git and ca-certificates added; the commit cloned into root's home
# there; in a login shell with an empty environment (no locale), the README's prerequisites block
# and its test command as written, then the fault and dialogue suites once more as an ordinary user.
# The root has / as a mount point of its own, so that the tests that mount a small disk run there
# too. It is removed at the end. Needs root and mmdebstrap; CI runs it (.ci/run).
# Usage: scripts/inne_wydanie.sh [bookworm|trixie]
set -euo pipefail
zrodla=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || {
  echo "$0: run it as root: it makes a root filesystem and mounts in it" >&2
  exit 2
}
# shellcheck source=/dev/null
. /etc/os-release
case "${1:-${VERSION_CODENAME:-}}" in
bookworm) wydanie=${1:-trixie} ;;
*) wydanie=${1:-bookworm} ;;
esac
wymagania=$("$zrodla/scripts/z_readme.sh" wymagania)
testy=$("$zrodla/scripts/z_readme.sh" testy)

poczatek=$(date +%s)
# On the disk, not a tmpfs: the root grows to a few GB.
katalog=$(mktemp -d /var/tmp/ksiazka-wydanie-XXXXXX)
korzen=$katalog/korzen
# Whatever still runs in the root (a run cut short, its tests) is ended first, so that nothing of it
# outlives the root.
sprzatnij() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/root" 2>/dev/null)" = "$korzen" ]; then kill -KILL "${p#/proc/}" 2>/dev/null || true; fi
  done
  rm -rf --one-file-system "$katalog"
}
trap sprzatnij EXIT
if ! mmdebstrap --include=git,ca-certificates "$wydanie" "$korzen" >"$katalog/mmdebstrap.log" 2>&1; then
  tail -n 20 "$katalog/mmdebstrap.log" >&2
  echo "FAIL: cannot make a fresh Debian $wydanie root: is Debian's package registry reachable?" >&2
  exit 1
fi
git clone --quiet --no-local "$zrodla" "$korzen/root/ksiazka"
git -C "$korzen/root/ksiazka" checkout --quiet "$(git -C "$zrodla" rev-parse HEAD)"
printf '%s\n' "$wymagania" >"$korzen/root/wymagania"
printf '%s\n' "$testy" >"$korzen/root/testy"
cp /etc/resolv.conf "$korzen/etc/resolv.conf"

# What a login as root gives, and nothing more; each step fails the run, the test command's two
# halves included, as its own shell's status.
kroki='set -eu
cd ~/ksiazka
bash -eu ~/wymagania </dev/null
bash ~/testy </dev/null
tests/kroki/jako_uzytkownik.sh build/test'
# In a mount namespace of its own, so that every mount goes with it.
unshare --mount --propagation private bash -euo pipefail -c '
  korzen=$1
  mount --bind "$korzen" "$korzen"
  mount -t proc proc "$korzen/proc"
  mount --rbind /dev "$korzen/dev"
  mount --rbind /sys "$korzen/sys"
  chroot "$korzen" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash /bin/bash -l -c "$2"
' inne_wydanie "$korzen" "$kroki"
echo "ok: the README's commands pass in a fresh Debian $wydanie root, in $(($(date +%s) - poczatek)) s"
