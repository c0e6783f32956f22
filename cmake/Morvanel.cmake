# morvanel_test(<name> SOURCES <files...> LIBS <libs...>)
# A GoogleTest program run with the shared main (one QApplication, scripted dialogs), discovered per case
# when the tests run, so the build needs no display.
function(morvanel_test name)
  if(NOT MORVANEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE morvanel_gtest_main ${T_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# morvanel_bench(<name> SOURCES <files...> LIBS <libs...>)
function(morvanel_bench name)
  if(NOT MORVANEL_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} morvanel_bench_main)
endfunction()
