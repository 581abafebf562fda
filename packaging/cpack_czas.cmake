# Read by cpack before it packs. The timestamps inside the packages come from the commit
# being packed, so two builds of one commit give the same bytes, wherever they are made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_KSIAZKA_ZRODLA}" log -1 --format=%ct
                  OUTPUT_VARIABLE czas_zmiany OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE wynik ERROR_QUIET)
  if(wynik EQUAL 0 AND czas_zmiany MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${czas_zmiany}")
  else()
    message(WARNING "Not a git checkout: the packages take the files' own timestamps")
  endif()
endif()
