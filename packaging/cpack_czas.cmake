# Read by cpack before it packs: the same bytes from one source, wherever and by whomever the
# packages are made. File times are the release's (the changelog entry's, see pakowanie.cmake) unless
# the caller sets SOURCE_DATE_EPOCH; a ZIP stores local time, so the time zone is UTC; the locale
# is C, so nothing is sorted or written the local way.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KSIAZKA_CZAS_WYDANIA}")
endif()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)
