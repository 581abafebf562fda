#!/bin/sh
# Prints the lines of the first code block after the marker <!-- NAME --> in README.md, so that the
# lines a user copies (the prerequisites, the test command) are the ones CI runs.
# Fails, saying so, when README.md has no such block or it is empty.
# Usage: scripts/z_readme.sh NAME (wymagania or testy)
set -eu
blok=$(awk -v znacznik="<!-- $1 -->" '
  $0 == znacznik { szukaj = 1; next }
  szukaj && /^```/ { if (w_bloku) exit; w_bloku = 1; next }
  w_bloku { print }' "$(dirname "$0")/../README.md")
if [ -z "$blok" ]; then
  echo "README.md lacks its block <!-- $1 -->" >&2
  exit 1
fi
printf '%s\n' "$blok"
