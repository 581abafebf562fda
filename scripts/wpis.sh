# The one entry the scripts type, sourced by each: as typed on one line, and as the data file holds
# it, with the line end given (LF, or CR LF for the Windows build).
JAN='Jan Kowalski Dluga 12 3 123456789'
JAN_TELEFON=${JAN##* }
jan_rekord() {
  local pole
  for pole in $JAN; do printf '%s%s' "$pole" "$1"; done
}
