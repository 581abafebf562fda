# The other builds of the same source, each made from its preset by ExternalProject in
# build/<preset>/<name>, and the suites that run on them: the Windows .exe under Wine, clang
# with libc++, the build for size, and 64-bit and 32-bit ARM under qemu.
include(ExternalProject)

# Builds the preset of this name; sets KSIAZKA_PROGRAM_<nazwa> to the path of its executable.
# It is part of the default build, so the suites that use it find it built.
function(ksiazka_budowa nazwa plik_wykonywalny)
  set(katalog ${CMAKE_BINARY_DIR}/${nazwa})
  # Built with cmake --build, so that any generator of the parent's works, and without the compiler
  # flags of the environment, which are meant for this build's compiler (a packager's dpkg-buildflags
  # give -Wl,-z,relro, which MinGW's linker refuses).
  set(bez_flag ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)
  ExternalProject_Add(ksiazka_${nazwa}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${katalog}
    CONFIGURE_COMMAND ${bez_flag} ${CMAKE_COMMAND} --preset ${nazwa} -S ${PROJECT_SOURCE_DIR} -B ${katalog}
                      -DKSIAZKA_WERROR=${KSIAZKA_WERROR} -DKSIAZKA_ASERCJE=${KSIAZKA_ASERCJE}
    BUILD_COMMAND ${bez_flag} ${CMAKE_COMMAND} --build ${katalog}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${katalog}/${plik_wykonywalny})
  set(KSIAZKA_PROGRAM_${nazwa} ${katalog}/${plik_wykonywalny} PARENT_SCOPE)
endfunction()

# Both suites on a build that runs natively or under an emulator, with the rest as for ksiazka_test.
function(ksiazka_oba_zestawy_na nazwa etykieta polecenie)
  cmake_parse_arguments(PARSE_ARGV 3 test "" "" "OTOCZENIE;WYMAGA")
  foreach(zestaw dialogi awarie)
    ksiazka_zestaw_na_programie(${zestaw} ${nazwa} ${etykieta} "${polecenie}" OTOCZENIE ${test_OTOCZENIE} WYMAGA ${test_WYMAGA})
  endforeach()
endfunction()

if(KSIAZKA_TESTY_WINDOWS)
  ksiazka_narzedzia("Windows suite" KSIAZKA_WINDOWS_GOTOWE
                    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine)
  if(KSIAZKA_WINDOWS_GOTOWE)
    ksiazka_budowa(windows ksiazka_adresowa.exe)
    set(KSIAZKA_EXE ${KSIAZKA_PROGRAM_windows})
    # One prefix for the run, made before the first suite and stopped after the last.
    ksiazka_otoczenie_wine(KSIAZKA_WINE_OTOCZENIE ${CMAKE_BINARY_DIR}/wine-prefix)
    foreach(krok start stop)
      ksiazka_test(wine_${krok} windows ${PROJECT_SOURCE_DIR}/scripts/wine.sh ${krok} OTOCZENIE ${KSIAZKA_WINE_OTOCZENIE})
    endforeach()
    set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
    set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
    # Another Windows program that holds the book a while, built with the .exe's compiler and flags.
    set(KSIAZKA_TRZYMACZ ${CMAKE_CURRENT_BINARY_DIR}/trzymacz.exe)
    ksiazka_obcy(trzymacz ${KSIAZKA_TRZYMACZ} KSIAZKA_x86_64_w64_mingw32_g___posix
                 ${CMAKE_CURRENT_SOURCE_DIR}/wine/trzymacz.cpp FLAGI -static)
    # The fault tests that cannot apply to Windows are skipped by name, with the reason.
    ksiazka_oba_zestawy_na(windows windows "'${KSIAZKA_WINE}' uruchom '${KSIAZKA_EXE}'" OTOCZENIE ${KSIAZKA_WINE_OTOCZENIE}
                           KSIAZKA_TRZYMACZ=${KSIAZKA_TRZYMACZ} WYMAGA wine)
    # The sessions on the Windows console: each prompt on screen before its reply, the cursor after it.
    ksiazka_zestaw_na_programie(dokumenty windows windows "'${KSIAZKA_WINE}' uruchom '${KSIAZKA_EXE}'"
                                OTOCZENIE ${KSIAZKA_WINE_OTOCZENIE} WYMAGA wine)
  endif()
endif()

# clang with libc++, the standard library macOS users build with.
if(KSIAZKA_TESTY_LIBCXX)
  ksiazka_narzedzia("libc++ suite" KSIAZKA_LIBCXX_GOTOWE clang++:clang c++/v1/iostream:libc++-dev,libc++abi-dev)
  if(KSIAZKA_LIBCXX_GOTOWE)
    ksiazka_budowa(libcxx ksiazka_adresowa)
    # A Linux program on this machine, so the preloaded faults are the native ones.
    # Its records go out through the C library's stdio, whose write calls a preload cannot reach.
    ksiazka_oba_zestawy_na(libcxx krzyzowe "'${KSIAZKA_PROGRAM_libcxx}'" OTOCZENIE ${KSIAZKA_ZAKLOCENIA_NATYWNE}
                       KSIAZKA_ZAPIS_PRZEZ_STDIO=tak)
  endif()
endif()

# Built for size (MinSizeRel), where GCC counts an append's line ends in a loop of their own, a word at
# a time; a Linux program of this machine, with its C++ library, so the faults are the native ones.
if(KSIAZKA_TESTY_MINSIZEREL)
  ksiazka_budowa(minsizerel ksiazka_adresowa)
  ksiazka_oba_zestawy_na(minsizerel krzyzowe "'${KSIAZKA_PROGRAM_minsizerel}'" OTOCZENIE ${KSIAZKA_ZAKLOCENIA_NATYWNE})
endif()

# An ARM build under qemu, with the preloaded faults built for it and set for the emulated program
# alone: the preset's name, the cross compiler's triplet, the emulator.
function(ksiazka_arm nazwa triplet emulator)
  ksiazka_budowa(${nazwa} ksiazka_adresowa)
  set(zaklocenia ${CMAKE_CURRENT_BINARY_DIR}/libzaklocenia_${nazwa}.so)
  string(MAKE_C_IDENTIFIER "KSIAZKA_${triplet}_g++" kompilator)
  ksiazka_obcy(zaklocenia_${nazwa} ${zaklocenia} ${kompilator} ${CMAKE_CURRENT_SOURCE_DIR}/zaklocenia/zaklocenia.cpp
               FLAGI -shared -fPIC BIBLIOTEKI -ldl)
  ksiazka_oba_zestawy_na(${nazwa} krzyzowe "${emulator} -L /usr/${triplet} '${KSIAZKA_PROGRAM_${nazwa}}'"
                         OTOCZENIE KSIAZKA_ZAKLOCENIA=${zaklocenia} KSIAZKA_ZAKLOCENIA_PRZEZ=QEMU_SET_ENV)
endfunction()

# ARM Linux under qemu, as on a Raspberry Pi: 64-bit, where char is unsigned, and 32-bit (Raspberry
# Pi OS's 32-bit release), where a file offset takes 64-bit file offsets to pass 2 GiB.
if(KSIAZKA_TESTY_ARM)
  ksiazka_narzedzia("ARM suite" KSIAZKA_ARM_GOTOWE aarch64-linux-gnu-g++:g++-aarch64-linux-gnu
                    arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf qemu-aarch64:qemu-user qemu-arm:qemu-user)
  if(KSIAZKA_ARM_GOTOWE)
    ksiazka_arm(arm64 aarch64-linux-gnu ${KSIAZKA_qemu_aarch64})
    ksiazka_arm(armhf arm-linux-gnueabihf ${KSIAZKA_qemu_arm})
  endif()
endif()
