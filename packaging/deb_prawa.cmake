# Run by cpack after it packs. The members of a .deb (an ar archive) take their modes from the
# files cpack wrote, so from the builder's umask; they are set to 100644, as dpkg-deb writes them,
# in the 8-byte mode field of each 60-byte member header.
foreach(paczka ${CPACK_PACKAGE_FILES})
  if(NOT paczka MATCHES "[.]deb$")
    continue()
  endif()
  file(SIZE ${paczka} rozmiar_paczki)
  set(naglowek 8) # after "!<arch>\n"
  while(naglowek LESS rozmiar_paczki)
    math(EXPR pole "${naglowek} + 40")
    math(EXPR pole_rozmiaru "${naglowek} + 48")
    file(READ ${paczka} rozmiar OFFSET ${pole_rozmiaru} LIMIT 10)
    execute_process(COMMAND sh -c "printf '100644  ' | dd of='${paczka}' bs=1 seek=${pole} conv=notrunc status=none"
                    RESULT_VARIABLE wynik)
    if(NOT wynik EQUAL 0)
      message(FATAL_ERROR "cannot set the mode of a member of ${paczka}")
    endif()
    string(STRIP "${rozmiar}" rozmiar)
    # Each member is padded to an even length.
    math(EXPR naglowek "${naglowek} + 60 + ${rozmiar} + ${rozmiar} % 2")
  endwhile()
endforeach()
