#!/bin/sh
# Prints the lines of the first code block after the marker <!-- NAME --> in README.md, so that the
# lines a user copies (the prerequisites, the test command) are the ones CI runs.
# Usage: scripts/z_readme.sh NAME (wymagania or testy)
set -eu
awk -v znacznik="<!-- $1 -->" '
  $0 == znacznik { szukaj = 1; next }
  szukaj && /^```/ { if (w_bloku) exit; w_bloku = 1; next }
  w_bloku { print }' "$(dirname "$0")/../README.md"
