# velorane_gtest(<name> SOURCES ... LIBS ... [TIMEOUT s]): a GoogleTest binary without a display.
# velorane_qttest(<name> SOURCES ... LIBS ... [TIMEOUT s]): a test that creates a QApplication.
# Both run offscreen with the dummy audio driver and a time-out, because a box nobody answers hangs.
function(velorane_test_binary name kind)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  add_dependencies(${name} velorane_resources)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(environment "SDL_AUDIODRIVER=dummy;QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Tests that start a child program of their own start it through the same emulator.
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    list(APPEND environment "VELORANE_TEST_EMULATOR=${emulator}")
  endif()
  if(kind STREQUAL "qt")
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    # Qt and fontconfig keep caches alive until exit; LeakSanitizer would report them.
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=0")
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
endfunction()

function(velorane_gtest name)
  velorane_test_binary(${name} gtest ${ARGN})
endfunction()

function(velorane_qttest name)
  velorane_test_binary(${name} qt ${ARGN})
endfunction()
