#!/usr/bin/env bash
# The suites in a book where users keep one: a USB stick's exFAT (exfat-fuse, on a loop device) and
# NTFS (ntfs-3g), and a folder over SSH (sshfs to an sshd of this script's own on 127.0.0.1), each
# mounted here from an image or folder of its own. On each, the dialogue rows that add, list and show
# (all but those of a file's mode, which these filesystems do not keep) and the fault tests of copies
# adding at once and of a partial record run, with their working folders there (TMPDIR), on the
# Linux build and on the .exe under Wine. FAT through fusefat is a row of its own: its driver refuses
# a write on a file opened for appending, so the first entry is kept and the next is refused with
# the message, nothing lost; a driver that mends it fails the row, so that the README is updated.
# Needs root (loop devices, mounts); a filesystem whose driver is missing is skipped, saying which.
# Usage: systemy_plikow.sh BUILD_DIR SOURCE_DIR [EXE]
set -euo pipefail

budowa=$1
zrodla=$2
exe=${3:-}
POMINIETY=77

if [ "$(id -u)" != 0 ]; then
  echo "skipped: loop devices and mounts need root"
  exit $POMINIETY
fi
if [ ! -c /dev/fuse ]; then
  echo "skipped: no /dev/fuse here"
  exit $POMINIETY
fi

tmp=$(mktemp -d /var/tmp/ksiazka-systemy-XXXXXX)
zamontowane=()
petle=()
sshd_pid=
sprzatnij() {
  local m
  for m in "${zamontowane[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  for m in "${petle[@]}"; do losetup -d "$m" 2>/dev/null || true; done
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null || true
  [ -z "$exe" ] || WINEPREFIX=$tmp/wine "$zrodla/scripts/wine.sh" stop || true
  rm -rf "$tmp"
}
trap sprzatnij EXIT

# Which tool a filesystem lacks, or nothing.
brakuje() {
  local narzedzie
  for narzedzie in "$@"; do
    command -v "$narzedzie" >/dev/null || { echo "$narzedzie"; return; }
  done
}

montuj_exfat() {
  truncate -s 256M "$tmp/exfat.img"
  mkfs.exfat "$tmp/exfat.img" >/dev/null
  local petla
  petla=$(losetup -f --show "$tmp/exfat.img")
  petle+=("$petla")
  mount.exfat-fuse "$petla" "$1" >/dev/null
}
montuj_ntfs() {
  truncate -s 256M "$tmp/ntfs.img"
  mkntfs -F -Q "$tmp/ntfs.img" >/dev/null 2>&1
  ntfs-3g "$tmp/ntfs.img" "$1"
}
montuj_fat() {
  truncate -s 64M "$tmp/fat.img"
  mkfs.fat "$tmp/fat.img" >/dev/null
  fusefat -o rw+ "$tmp/fat.img" "$1" </dev/null >/dev/null 2>&1
}
# An sshd on a free port of 127.0.0.1, with keys of its own, serving a folder over sftp.
montuj_sshfs() {
  local s=$tmp/ssh port
  mkdir -p "$s/serwowany" /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$s/host"
  ssh-keygen -q -t ed25519 -N '' -f "$s/klient"
  cp "$s/klient.pub" "$s/authorized_keys"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    cat >"$s/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $s/host
AuthorizedKeysFile $s/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $s/sshd.pid
Subsystem sftp internal-sftp
EOF
    rm -f "$s/sshd.pid"
    if "$(command -v sshd)" -f "$s/sshd_config" -E "$s/sshd.log"; then
      for _ in $(seq 50); do [ -s "$s/sshd.pid" ] && break; sleep 0.1; done
      sshd_pid=$(cat "$s/sshd.pid")
      if sshfs -p "$port" -o IdentityFile="$s/klient",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null \
        -o BatchMode=yes,ConnectTimeout=10 "root@127.0.0.1:$s/serwowany" "$1"; then
        return 0
      fi
      kill "$sshd_pid" 2>/dev/null || true
      sshd_pid=
    fi
  done
  echo "cannot start an sshd and mount it: $(tail -3 "$s/sshd.log" 2>/dev/null)"
  return 1
}

# A suite's rows chosen by a GoogleTest filter, each of whose patterns must choose some row: a
# pattern that matches none (a row renamed) would pass while running nothing. The environment first.
wybrane() { # suite, filter, then NAME=value...
  local zestaw=$1 filtr=$2 wzorzec wiersze
  shift 2
  local dodatnie=${filtr%%-*} ujemne=
  [ "$dodatnie" = "$filtr" ] || ujemne=-${filtr#*-}
  IFS=: read -ra wzorce <<<"${dodatnie%:}"
  for wzorzec in "${wzorce[@]}"; do
    # Taken whole first: grep -q would end at the first row, and the suite, cut off, fail the pipe.
    wiersze=$(env "$@" "$zestaw" --gtest_list_tests --gtest_filter="$wzorzec:$ujemne")
    if ! grep -q '^  ' <<<"$wiersze"; then
      echo "FAIL: the pattern $wzorzec of $(basename "$zestaw")'s filter $filtr chooses no row"
      return 1
    fi
  done
  env "$@" "$zestaw" --gtest_brief=1 --gtest_filter="$filtr"
}

# The suites on the program given, their folders on the mount.
zestawy() { # mount, program or "", line ends
  local otoczenie=(TMPDIR="$1/tmp")
  if [ -n "$2" ]; then
    otoczenie+=(KSIAZKA_PROGRAM="'$zrodla/scripts/wine.sh' uruchom '$2'" KSIAZKA_KONIEC_LINII=crlf
      WINEPREFIX="$tmp/wine")
  fi
  mkdir -p "$1/tmp"
  wybrane "$budowa/tests/dialogi" '*/dodaj_*:*/lista_*:*/jeden_*:-*prawa*' "${otoczenie[@]}"
  wybrane "$budowa/tests/awarie" '*Rownoczesnie*:*NiepelnyRekord*' "${otoczenie[@]}"
}

# shellcheck source=scripts/wpis.sh
. "$zrodla/scripts/wpis.sh"
ANNA='Anna Nowak Krotka 1 2 600100200'
NIE_ZAPISZE=$(tekst NIE_ZAPISZE)
rekord() { # entry, line end
  local pole
  for pole in $1; do printf '%s%s' "$pole" "$2"; done
}
# FAT through fusefat: the Linux build's first entry is kept and the second refused with the
# message, nothing lost; the .exe, whose Wine appends without asking the system to, keeps both.
fat() { # mount
  local praca=$1/praca wyjscie odmowy
  mkdir -p "$praca"
  wyjscie=$(cd "$praca" && printf '1\n2\n%s\n%s\n4\n' "$JAN" "$ANNA" | "$budowa/ksiazka_adresowa")
  odmowy=$(grep -c "$NIE_ZAPISZE" <<<"$wyjscie" || true)
  if [ "$odmowy" = 0 ]; then
    echo "FAIL: fusefat now takes the second entry: say so in README.md's Limits and mend this row"
    return 1
  fi
  [ "$odmowy" = 1 ] || { echo "FAIL: $odmowy entries refused on FAT, where only the second should be"; return 1; }
  cmp -s "$praca/ksiazkaadresowa.txt" <(rekord "$JAN" $'\n') ||
    { echo "FAIL: the first entry is not the file on FAT: $(od -c "$praca/ksiazkaadresowa.txt" | head)"; return 1; }
  echo "ok: FAT through fusefat keeps the first entry and refuses the second, with the message"
  [ -n "$exe" ] || return 0
  mkdir -p "$1/praca_exe"
  wyjscie=$(cd "$1/praca_exe" && printf '1\n2\n%s\n%s\n4\n' "$JAN" "$ANNA" |
    WINEPREFIX=$tmp/wine "$zrodla/scripts/wine.sh" uruchom "$exe")
  ! grep -q "$NIE_ZAPISZE" <<<"$wyjscie" ||
    { echo "FAIL: the .exe refuses an entry on FAT"; return 1; }
  cmp -s "$1/praca_exe/ksiazkaadresowa.txt" <(rekord "$JAN" $'\r\n'; rekord "$ANNA" $'\r\n') ||
    { echo "FAIL: the .exe's entries are not the file on FAT"; return 1; }
  echo "ok: the .exe under Wine keeps both entries on FAT"
}

if [ -n "$exe" ]; then
  WINEPREFIX=$tmp/wine "$zrodla/scripts/wine.sh" start
fi
bledy=0
sprawdzonych=0
for system in exfat ntfs sshfs fat; do
  case $system in
  exfat) brak=$(brakuje mount.exfat-fuse mkfs.exfat losetup) ;;
  ntfs) brak=$(brakuje ntfs-3g mkntfs) ;;
  sshfs) brak=$(brakuje sshfs sshd ssh-keygen) ;;
  fat) brak=$(brakuje fusefat mkfs.fat) ;;
  esac
  if [ -n "$brak" ]; then
    echo "skipped $system: $brak is missing"
    continue
  fi
  punkt=$tmp/$system
  mkdir -p "$punkt"
  echo "== $system"
  if ! "montuj_$system" "$punkt"; then
    echo "FAIL: cannot mount $system"
    bledy=$((bledy + 1))
    continue
  fi
  zamontowane+=("$punkt")
  sprawdzonych=$((sprawdzonych + 1))
  if [ "$system" = fat ]; then
    fat "$punkt" || bledy=$((bledy + 1))
  else
    zestawy "$punkt" "" || bledy=$((bledy + 1))
    if [ -n "$exe" ]; then
      echo "== $system, the .exe under Wine"
      zestawy "$punkt" "$exe" || bledy=$((bledy + 1))
    fi
  fi
done
[ "$sprawdzonych" -gt 0 ] || { echo "skipped: no filesystem's driver is here"; exit $POMINIETY; }
echo "$sprawdzonych filesystems, $bledy failed"
[ "$bledy" -eq 0 ]
