#!/bin/sh
# The Wine prefix the Windows dialogue table runs in: made once per test run.
# wineserver is started detached first, so that it never holds a test's pipes open.
# Usage: wine.sh start|stop, with WINEPREFIX set.
set -eu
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
esac
