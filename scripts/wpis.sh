# The one entry the scripts type, sourced by each: as typed on one line, and as the data file holds
# it, with the line end given (LF, or CR LF for the Windows build).
JAN='Jan Kowalski Dluga 12 3 123456789'
JAN_TELEFON=${JAN##* }
jan_rekord() {
  local pole
  for pole in $JAN; do printf '%s%s' "$pole" "$1"; done
}

# One of the program's texts, as tests/wspolne/teksty.h writes it (the one copy the suites have), its C
# escapes read: tekst NAME. A name that is not there fails; take a text into a variable under
# set -e, so that the failure stops the script instead of leaving an empty text to match.
WPIS_TEKSTY=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/wspolne" && pwd)/teksty.h
tekst() {
  local teksty=$WPIS_TEKSTY literal
  literal=$(awk -v n="$1" '
    index($0, "TEKST(" n ",") { w = 1 }
    w {
      while (match($0, /"([^"\\]|\\.)*"/)) {
        printf "%s", substr($0, RSTART + 1, RLENGTH - 2)
        $0 = substr($0, RSTART + RLENGTH)
      }
      if ($0 ~ /^[ \t]*\)/) exit
    }' "$teksty")
  if [ -z "$literal" ]; then
    echo "no text $1 in $teksty" >&2
    return 1
  fi
  printf '%b' "$literal"
}
