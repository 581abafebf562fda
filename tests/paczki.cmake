# The release files, made with the README's package commands (tests/kroki/paczki.sh) and tested as
# installed: the dialogue table runs on the program that each package puts on disk.
if(NOT KSIAZKA_TESTY_PACZEK)
  return()
endif()

# A step of paczki.sh: ksiazka_krok(<test> <step> [<property> <value>...] [OTOCZENIE <NAME=value>...]
# [WYMAGA <fixture>...]), each property's value one word, the properties first.
function(ksiazka_krok nazwa krok)
  cmake_parse_arguments(PARSE_ARGV 2 krok "" "" "OTOCZENIE;WYMAGA")
  ksiazka_test(${nazwa} paczki ${CMAKE_CURRENT_SOURCE_DIR}/kroki/paczki.sh ${krok} ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
               ${PROJECT_VERSION} OTOCZENIE ${krok_OTOCZENIE} WYMAGA ${krok_WYMAGA}
               WLASCIWOSCI TIMEOUT 600 ${krok_UNPARSED_ARGUMENTS})
endfunction()

ksiazka_narzedzia("Debian package suite" KSIAZKA_DEB_GOTOWE dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev lintian:lintian
                  mandoc:mandoc groff:groff-base man:man-db file:file git:git hardening-check:devscripts)
if(KSIAZKA_DEB_GOTOWE)
  ksiazka_krok(paczka_deb deb FIXTURES_SETUP deb RESOURCE_LOCK paczka_deb)
  ksiazka_krok(lintian lintian WYMAGA deb)
  ksiazka_krok(man_deb man WYMAGA deb)
  ksiazka_oba_zestawy_na(deb paczki "'${CMAKE_BINARY_DIR}/deb-root/usr/bin/ksiazka_adresowa'" WYMAGA deb
                     OTOCZENIE ${KSIAZKA_ZAKLOCENIA_NATYWNE})
  if(KSIAZKA_TESTY_DPKG)
    ksiazka_krok(deb_instaluj instaluj FIXTURES_SETUP zainstalowany WYMAGA deb)
    ksiazka_krok(deb_usun usun FIXTURES_CLEANUP zainstalowany WYMAGA deb)
    ksiazka_zestaw_na_programie(dialogi zainstalowany paczki /usr/bin/ksiazka_adresowa WYMAGA zainstalowany)
  endif()
endif()

if(NOT KSIAZKA_EXE)
  return()
endif()
ksiazka_narzedzia("Windows package suite" KSIAZKA_WINDOWS_PACZKI_GOTOWE makensis:nsis unzip:unzip)
if(NOT KSIAZKA_WINDOWS_PACZKI_GOTOWE)
  return()
endif()
ksiazka_krok(paczka_windows windows FIXTURES_SETUP windows_paczki RESOURCE_LOCK paczka_windows)
set(KSIAZKA_ZIP_EXE ${CMAKE_BINARY_DIR}/zip/ksiazka-adresowa-${PROJECT_VERSION}-win64/ksiazka_adresowa.exe)
ksiazka_zestaw_na_programie(dialogi zip paczki "'${KSIAZKA_WINE}' uruchom '${KSIAZKA_ZIP_EXE}'" OTOCZENIE ${KSIAZKA_WINE_OTOCZENIE}
                  WYMAGA wine windows_paczki)

# The installer in a Wine prefix of its own, fresh for each run.
ksiazka_otoczenie_wine(KSIAZKA_NSIS_OTOCZENIE ${CMAKE_BINARY_DIR}/wine-nsis)
ksiazka_krok(nsis_instaluj nsis FIXTURES_SETUP nsis OTOCZENIE ${KSIAZKA_NSIS_OTOCZENIE} WYMAGA windows_paczki)
ksiazka_krok(nsis_skrot skrot OTOCZENIE ${KSIAZKA_NSIS_OTOCZENIE} WYMAGA nsis)
ksiazka_krok(nsis_odinstaluj odinstaluj FIXTURES_CLEANUP nsis OTOCZENIE ${KSIAZKA_NSIS_OTOCZENIE})
set(KSIAZKA_NSIS_EXE "${CMAKE_BINARY_DIR}/wine-nsis/drive_c/Program Files/Ksiazka adresowa/ksiazka_adresowa.exe")
ksiazka_zestaw_na_programie(dialogi nsis paczki "'${KSIAZKA_WINE}' uruchom '${KSIAZKA_NSIS_EXE}'" OTOCZENIE ${KSIAZKA_NSIS_OTOCZENIE} WYMAGA nsis)

# Both package workflows, twice, in two clones of the commit in temporary folders; and once in a
# scratch clone holding an uncommitted release 1.0.1, whose installer upgrades this one.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/.git)
  message(NOTICE "Reproducibility and upgrade tests skipped: the source is not a git checkout")
elseif(KSIAZKA_DEB_GOTOWE)
  ksiazka_krok(powtarzalnosc powtarzalnosc)
  ksiazka_krok(wydanie_nastepne nastepna FIXTURES_SETUP nastepna)
  ksiazka_otoczenie_wine(KSIAZKA_AKTUALIZACJA_OTOCZENIE ${CMAKE_BINARY_DIR}/wine-aktualizacja)
  ksiazka_krok(nsis_aktualizacja aktualizacja OTOCZENIE ${KSIAZKA_AKTUALIZACJA_OTOCZENIE}
               WYMAGA windows_paczki nastepna)
endif()
