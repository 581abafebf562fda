# Static analysis and formatting of the program, each a test with zero findings allowed.
if(NOT KSIAZKA_ANALIZA)
  return()
endif()
set(KSIAZKA_ZRODLO ${PROJECT_SOURCE_DIR}/src/main.cpp)

ksiazka_narzedzia("clang-tidy check" KSIAZKA_TIDY_GOTOWY clang-tidy:clang-tidy)
if(KSIAZKA_TIDY_GOTOWY)
  ksiazka_test(clang_tidy analiza ${KSIAZKA_clang_tidy} -p ${CMAKE_BINARY_DIR} --quiet ${KSIAZKA_ZRODLO})
endif()

ksiazka_narzedzia("cppcheck check" KSIAZKA_CPPCHECK_GOTOWY cppcheck:cppcheck)
if(KSIAZKA_CPPCHECK_GOTOWY)
  ksiazka_test(cppcheck analiza ${KSIAZKA_cppcheck} --enable=warning,style,performance,portability --error-exitcode=1
               --inline-suppr --std=c++17 --language=c++ --quiet ${KSIAZKA_ZRODLO})
endif()

ksiazka_narzedzia("clang-format check" KSIAZKA_FORMAT_GOTOWY clang-format:clang-format)
if(KSIAZKA_FORMAT_GOTOWY)
  file(GLOB KSIAZKA_FORMATOWANE ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
       ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.cpp)
  ksiazka_test(clang_format analiza ${KSIAZKA_clang_format} --dry-run -Werror ${KSIAZKA_ZRODLO} ${KSIAZKA_FORMATOWANE})
endif()
