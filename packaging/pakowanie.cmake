# What a user installs: the manual page, the documents, the install layout and the packages.
# Linux: cmake --install lays out bin/, share/man/man1/ and share/doc/ksiazka-adresowa/, with the
# documents plain, for a distribution's tools to compress; the project's own Debian package
# (KSIAZKA_WLASNY_DEB, set by the package preset) compresses them itself and holds the Debian
# copyright and changelog, and CPack makes it. Windows: the .exe with README and LICENSE as CR LF
# text, in a ZIP and an NSIS installer.
option(KSIAZKA_WLASNY_DEB "Lay out the install as the project's own Debian package: documents compressed, the Debian copyright and changelog" OFF)

set(KSIAZKA_PAKIET ksiazka-adresowa)
set(KSIAZKA_OPIEKUN "Ksiazka adresowa developers <developers@ksiazka-adresowa.example>")

# The changelog's first entry must be this version, or the packages would say two things.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog KSIAZKA_ZMIANY LIMIT_COUNT 1)
if(NOT KSIAZKA_ZMIANY MATCHES "^${KSIAZKA_PAKIET} \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with \"${KSIAZKA_ZMIANY}\", not version ${PROJECT_VERSION}")
endif()

# The release's date is its changelog entry's, as Debian dates a package: the packages' file times
# and the manual page's date, unless the caller sets SOURCE_DATE_EPOCH. "Tue, 22 Dec 2026 12:00:00
# +0000" to seconds since 1970, by the days-from-civil count, since CMake cannot parse a date.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog KSIAZKA_PODPIS REGEX "^ -- " LIMIT_COUNT 1)
set(KSIAZKA_MIESIACE Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT KSIAZKA_PODPIS MATCHES
   "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "packaging/changelog: no date in its first entry's trailer \"${KSIAZKA_PODPIS}\"")
endif()
set(znak_strefy ${CMAKE_MATCH_7})
list(FIND KSIAZKA_MIESIACE ${CMAKE_MATCH_2} miesiac)
set(czesci ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6} ${CMAKE_MATCH_8}
           ${CMAKE_MATCH_9})
list(TRANSFORM czesci REPLACE "^0+([0-9])" "\\1") # no leading 0, which would read as octal
list(GET czesci 0 dzien)
list(GET czesci 1 rok)
if(miesiac LESS 2) # January and February count as months 10 and 11 of the year before
  math(EXPR rok "${rok} - 1")
  math(EXPR miesiac "${miesiac} + 10")
else()
  math(EXPR miesiac "${miesiac} - 2")
endif()
math(EXPR dzien_roku "(153 * ${miesiac} + 2) / 5 + ${dzien} - 1")
math(EXPR rok_ery "${rok} % 400")
math(EXPR dni "(${rok} / 400) * 146097 + ${rok_ery} * 365 + ${rok_ery} / 4 - ${rok_ery} / 100 + ${dzien_roku} - 719468")
list(GET czesci 2 godzina)
list(GET czesci 3 minuta)
list(GET czesci 4 sekunda)
list(GET czesci 5 godziny_strefy)
list(GET czesci 6 minuty_strefy)
math(EXPR strefa "${godziny_strefy} * 3600 + ${minuty_strefy} * 60")
if(znak_strefy STREQUAL "-")
  math(EXPR strefa "0 - ${strefa}")
endif()
math(EXPR KSIAZKA_CZAS_WYDANIA "${dni} * 86400 + ${godzina} * 3600 + ${minuta} * 60 + ${sekunda} - ${strefa}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KSIAZKA_CZAS_WYDANIA $ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} ${KSIAZKA_CZAS_WYDANIA})
  set(KSIAZKA_BEZ_CZASU ON)
endif()
string(TIMESTAMP KSIAZKA_DATA_WYDANIA "%Y-%m-%d" UTC)
if(KSIAZKA_BEZ_CZASU)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
if(WIN32)
  # A readme of its own for a Windows user, plain text that Notepad reads (UTF-8 with its byte order
  # mark, for the Polish name), not the developers' Markdown.
  configure_file(packaging/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(TARGETS ksiazka_adresowa RUNTIME DESTINATION .)
else()
  include(GNUInstallDirs)
  set(KSIAZKA_DOKUMENTY ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KSIAZKA_PAKIET})
  configure_file(packaging/ksiazka_adresowa.1.in ksiazka_adresowa.1 @ONLY)
  install(TARGETS ksiazka_adresowa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(KSIAZKA_WLASNY_DEB)
    # gzip -n keeps the name and time out of the archive, so the package stays reproducible; Debian
    # compresses documents of more than 4 KB.
    foreach(zrodlo ${CMAKE_CURRENT_BINARY_DIR}/ksiazka_adresowa.1 ${PROJECT_SOURCE_DIR}/packaging/changelog
                   ${PROJECT_SOURCE_DIR}/README.md)
      get_filename_component(plik ${zrodlo} NAME)
      add_custom_command(OUTPUT ${plik}.gz COMMAND gzip -9n -c ${zrodlo} > ${plik}.gz DEPENDS ${zrodlo}
                         COMMENT "Compressing ${plik}")
    endforeach()
    add_custom_target(ksiazka_dokumenty ALL DEPENDS ksiazka_adresowa.1.gz changelog.gz README.md.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ksiazka_adresowa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz packaging/copyright
                  ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${KSIAZKA_DOKUMENTY})
  else()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ksiazka_adresowa.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES README.md LICENSE NEWS DESTINATION ${KSIAZKA_DOKUMENTY})
  endif()
  # The override speaks of the Debian package's hardened program, so only that build installs it.
  if(KSIAZKA_UTWARDZENIE)
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${KSIAZKA_PAKIET})
  endif()
endif()

set(CPACK_PACKAGE_NAME ${KSIAZKA_PAKIET})
set(CPACK_PACKAGE_VENDOR "the Ksiazka adresowa authors")
set(CPACK_PACKAGE_CONTACT ${KSIAZKA_OPIEKUN})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console address book kept in one text file")
# The extended description, wrapped as Debian shows it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Ksiazka adresowa is an interactive address book for the terminal, with a\n"
       "numbered menu in Polish. It adds entries (first name, surname, street,\n"
       "house number, apartment number and telephone), shows one entry by its\n"
       "number, or lists them all.\n"
       "\n"
       "Everything is kept in one plain text file, ksiazkaadresowa.txt, in the\n"
       "working directory, six lines per entry, so the address book can be read,\n"
       "copied and backed up with any tool.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_czas.cmake)
set(CPACK_KSIAZKA_CZAS_WYDANIA ${KSIAZKA_CZAS_WYDANIA})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_prawa.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME ${KSIAZKA_PAKIET}-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Ksiazka adresowa")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${KSIAZKA_PAKIET})
  # The name a person reads, in the wizard, the Start menu and the list of installed programs.
  set(CPACK_NSIS_PACKAGE_NAME "Książka adresowa ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "Książka adresowa")
  # The licence page wraps its text itself, so each paragraph is one line there.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licencja)
  string(REGEX REPLACE "([^\n])\n([^\n])" "\\1 \\2" licencja "${licencja}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/licencja_akapitami.txt "${licencja}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/licencja_akapitami.txt licencja_akapitami_crlf.txt NEWLINE_STYLE CRLF)
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/licencja_akapitami_crlf.txt)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/ksiazka_adresowa.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/ksiazka_adresowa.ico)
  # Our own template (packaging/windows/NSIS.template.in): a 64-bit installer.
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
