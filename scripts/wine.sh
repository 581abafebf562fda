#!/bin/sh
# The one place that runs Wine, for every suite and script that runs the .exe: makes a fresh prefix
# (start), stops its wineserver (stop), or runs a Windows program in it (uruchom PROGRAM ARGS...).
# A run with server folders of its own (a fault suite's row, in a mount namespace of its own) starts
# its wineserver here too, through a given command (serwer [COMMAND...], strace with injections), and
# ends it (koniec); its folders go with its namespace.
# - A UTF-8 locale of its own: in the C locale Wine cannot give a Polish name a Unix file name, and
#   the installer's Start-menu folder goes missing.
# - No address randomisation: Debian's wine has no preloader, so a random mapping can take the space
#   Wine needs and kill it at start-up ("failed to map the shared user data").
# - Wine's own errors go to a log in the prefix, and a run that fails ends by showing its last lines
#   on stderr, so a start that dies says why. A caller that sets WINEDEBUG (a trace) gets Wine's
#   output as it comes instead. The programs run here write nothing to stderr of their own.
# - wineserver is started detached first, so that it never holds a caller's pipes open.
# - No Mono or Gecko: a console program needs neither, and their installers would only be asked for.
# - No TMPDIR: Wine 10's wineserver aborts at start-up when it is set (a double free); Wine keeps its
#   temporary files in the prefix, and only its server's socket folder in /tmp, which Wine leaves
#   behind: the prefix's (Debian's wine names it in the prefix's file "wineserver", Wine's own is
#   /tmp/.wine-<uid>/server-<device>-<inode>) is removed when the prefix is made anew and at stop.
# Usage: scripts/wine.sh start|stop|uruchom ...|serwer ...|koniec, with WINEPREFIX set.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
slad=${WINEDEBUG:+tak}
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE TMPDIR
# The prefix's server socket folders, once its server has ended; /tmp/.wine-<uid> too once empty.
usun_serwery() {
  [ -d "$WINEPREFIX" ] || return 0
  if [ -f "$WINEPREFIX/wineserver" ]; then
    debianowy=$(cat "$WINEPREFIX/wineserver")
    case $debianowy in
    */*) ;;
    wine-?*) rm -rf "/tmp/$debianowy" ;;
    esac
  fi
  wlasne=/tmp/.wine-$(id -u)
  rm -rf "$wlasne/server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
  rmdir "$wlasne" 2>/dev/null || true
}
# Ends the prefix's server, if one runs, and waits until it has gone.
zakoncz_serwer() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
}
# That, and removes its folders (wineserver -w makes the prefix's folder anew when no server runs,
# so the folders go last).
zatrzymaj() {
  [ -d "$WINEPREFIX" ] || return 0
  zakoncz_serwer
  usun_serwery
}
# Whether a server takes connections in the server folders: in a run's own, only the run's can.
gniazdo() {
  debianowy=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || debianowy=
  for g in "/tmp/.wine-$(id -u)"/server-*/socket ${debianowy:+"/tmp/$debianowy"/server-*/socket}; do
    [ -S "$g" ] && return 0
  done
  return 1
}
case "${1:-}" in
start)
  # A server an earlier run left (a step that failed before its stop) goes with its prefix.
  zatrzymaj
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  setarch "$(uname -m)" -R wineserver -p </dev/null >/dev/null 2>&1
  setarch "$(uname -m)" -R wine wineboot </dev/null >/dev/null 2>&1
  ;;
stop)
  zatrzymaj
  ;;
uruchom)
  shift
  if [ -n "$slad" ]; then exec setarch "$(uname -m)" -R wine "$@"; fi
  log="$WINEPREFIX/bledy-wine.$$"
  status=0
  WINEDEBUG=-all,err+all setarch "$(uname -m)" -R wine "$@" 2>"$log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "wine $1 ended with status $status; Wine's last errors:" >&2
    tail -n 5 "$log" >&2
  fi
  rm -f "$log"
  exit "$status"
  ;;
serwer)
  # Persistent (-p), so that it serves the run's programs one after another, and in the foreground of
  # the command it runs under (-f), so that a tracer sees its calls.
  shift
  setarch "$(uname -m)" -R "$@" wineserver -f -p </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1000); do
    if gniazdo; then exit 0; fi
    sleep 0.01
  done
  echo "$0: the wineserver started through '$*' takes no connections after 10 s" >&2
  exit 1
  ;;
koniec)
  zakoncz_serwer
  ;;
*)
  echo "usage: $0 start|stop|uruchom PROGRAM [ARGS...]|serwer [COMMAND...]|koniec" >&2
  exit 2
  ;;
esac
