# Static analysis and formatting, each a test with zero findings allowed: clang-tidy and cppcheck
# over the program and over the code that tests, fuzzes and measures it (tests/.clang-tidy lifts
# three checks there), clang-format over all of it.
if(NOT KSIAZKA_ANALIZA)
  return()
endif()
set(KSIAZKA_ZRODLO ${PROJECT_SOURCE_DIR}/src/main.cpp)
file(GLOB KSIAZKA_TESTY_ZRODLA ${CMAKE_CURRENT_SOURCE_DIR}/zestawy/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/zaklocenia/*.cpp
     ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
set(KSIAZKA_BENCH_ZRODLA ${PROJECT_SOURCE_DIR}/bench/minimalny.cpp ${PROJECT_SOURCE_DIR}/bench/minimalne_dopisanie.cpp)

# Each analyser's test first names the tool and its version, so that a release's new checks are
# recognised at a glance: a shell that prints the first line of TOOL --version, then runs TOOL ARGS...
set(KSIAZKA_Z_WERSJA sh -c [=[printf '%s: ' "$0" && "$0" --version | head -n 1 && exec "$0" "$@"]=])

# One test per file, so that ctest runs them side by side; each file as this build compiles it,
# the benchmark's (not part of this build) with the standard alone.
ksiazka_narzedzia("clang-tidy check" KSIAZKA_TIDY_GOTOWY clang-tidy:clang-tidy)
if(KSIAZKA_TIDY_GOTOWY)
  foreach(plik ${KSIAZKA_ZRODLO} ${KSIAZKA_TESTY_ZRODLA})
    get_filename_component(nazwa ${plik} NAME_WE)
    ksiazka_test(clang_tidy_${nazwa} analiza ${KSIAZKA_Z_WERSJA} ${KSIAZKA_clang_tidy} -p ${CMAKE_BINARY_DIR} --quiet ${plik})
  endforeach()
  foreach(plik ${KSIAZKA_BENCH_ZRODLA})
    get_filename_component(nazwa ${plik} NAME_WE)
    ksiazka_test(clang_tidy_${nazwa} analiza ${KSIAZKA_Z_WERSJA} ${KSIAZKA_clang_tidy} --quiet ${plik} -- -std=c++17)
  endforeach()
endif()

ksiazka_narzedzia("cppcheck check" KSIAZKA_CPPCHECK_GOTOWY cppcheck:cppcheck)
if(KSIAZKA_CPPCHECK_GOTOWY)
  set(KSIAZKA_CPPCHECK ${KSIAZKA_Z_WERSJA} ${KSIAZKA_cppcheck} --enable=warning,style,performance,portability --error-exitcode=1
                       --inline-suppr --std=c++17 --language=c++ --quiet
                       # cppcheck 2.17 tells, as information, that it limits its branches; not a finding.
                       --suppress=normalCheckLevelMaxBranches)
  # The program in every configuration its #ifdefs give. GCC's build for size is not among those cppcheck
  # finds by itself (the condition also names clang), so it has a test of its own.
  ksiazka_test(cppcheck analiza ${KSIAZKA_CPPCHECK} ${KSIAZKA_ZRODLO})
  ksiazka_test(cppcheck_minsizerel analiza ${KSIAZKA_CPPCHECK} -D__OPTIMIZE_SIZE__ ${KSIAZKA_ZRODLO})
  # The suites with GoogleTest's macros known, and the paths the build gives them. The fuzzing harness
  # includes the program with its syncs made no-ops, where newer cppcheck takes the program's checks of
  # them for constant conditions; the program itself is checked above.
  ksiazka_test(cppcheck_testy analiza ${KSIAZKA_CPPCHECK} --library=googletest -I ${KSIAZKA_WSPOLNE}
               --suppress=knownConditionTrueFalse:${KSIAZKA_ZRODLO}
               -DKSIAZKA_DOMYSLNY_PROGRAM="" -DKSIAZKA_ZRODLA="" -DKSIAZKA_WERSJA="" -DKSIAZKA_BUDOWA=""
               -DKSIAZKA_CTEST="" ${KSIAZKA_TESTY_ZRODLA}
               ${KSIAZKA_BENCH_ZRODLA})
endif()

ksiazka_narzedzia("clang-format check" KSIAZKA_FORMAT_GOTOWY clang-format:clang-format)
if(KSIAZKA_FORMAT_GOTOWY)
  file(GLOB KSIAZKA_FORMATOWANE ${KSIAZKA_WSPOLNE}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/wine/*.cpp)
  ksiazka_test(clang_format analiza ${KSIAZKA_Z_WERSJA} ${KSIAZKA_clang_format} --dry-run -Werror ${KSIAZKA_ZRODLO} ${KSIAZKA_TESTY_ZRODLA}
               ${KSIAZKA_BENCH_ZRODLA} ${KSIAZKA_FORMATOWANE})
endif()
