# What a user installs: the manual page, the documents, the install layout and the packages.
# Linux: cmake --install lays out bin/, share/man/man1/ and share/doc/ksiazka-adresowa/, and
# CPack makes the Debian package. Windows: the .exe with README and LICENSE as CR LF text, in
# a ZIP and an NSIS installer.

set(KSIAZKA_PAKIET ksiazka-adresowa)
set(KSIAZKA_OPIEKUN "Ksiazka adresowa developers <developers@ksiazka-adresowa.example>")

# The changelog's first entry must be this version, or the packages would say two things.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog KSIAZKA_ZMIANY LIMIT_COUNT 1)
if(NOT KSIAZKA_ZMIANY MATCHES "^${KSIAZKA_PAKIET} \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with \"${KSIAZKA_ZMIANY}\", not version ${PROJECT_VERSION}")
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
if(WIN32)
  foreach(dokument README.md LICENSE)
    get_filename_component(nazwa ${dokument} NAME_WE)
    configure_file(${dokument} ${nazwa}.txt NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${nazwa}.txt DESTINATION .)
  endforeach()
  install(TARGETS ksiazka_adresowa RUNTIME DESTINATION .)
else()
  include(GNUInstallDirs)
  set(KSIAZKA_DOKUMENTY ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KSIAZKA_PAKIET})
  configure_file(packaging/ksiazka_adresowa.1.in ksiazka_adresowa.1 @ONLY)
  # gzip -n keeps the name and time out of the archive, so the packages stay reproducible.
  foreach(zrodlo ${CMAKE_CURRENT_BINARY_DIR}/ksiazka_adresowa.1 ${PROJECT_SOURCE_DIR}/packaging/changelog)
    get_filename_component(plik ${zrodlo} NAME)
    add_custom_command(OUTPUT ${plik}.gz COMMAND gzip -9n -c ${zrodlo} > ${plik}.gz DEPENDS ${zrodlo}
                       COMMENT "Compressing ${plik}")
  endforeach()
  add_custom_target(ksiazka_dokumenty ALL DEPENDS ksiazka_adresowa.1.gz changelog.gz)
  install(TARGETS ksiazka_adresowa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ksiazka_adresowa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${KSIAZKA_DOKUMENTY})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${KSIAZKA_PAKIET})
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
set(CPACK_KSIAZKA_ZRODLA ${PROJECT_SOURCE_DIR})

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
  set(CPACK_NSIS_PACKAGE_NAME "Ksiazka adresowa ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "Ksiazka adresowa")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/ksiazka_adresowa.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/ksiazka_adresowa.ico)
  # Our own template (packaging/windows/NSIS.template.in): a 64-bit installer.
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
