#!/bin/sh
# Makes a fresh Wine prefix (start) or stops its wineserver (stop), for every suite and script that
# runs the .exe. wineserver is started detached first, so that it never holds a caller's pipes open.
# No Mono or Gecko: a console program needs neither, and their installers would only be asked for.
# Usage: scripts/wine.sh start|stop, with WINEPREFIX set.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
case "$1" in
start)
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
