# morvanel_test(<name> SOURCES <files...> LIBS <libs...> [TIMEOUT <seconds>] [COST <weight>])
# A GoogleTest program run with the shared main (one QApplication, scripted dialogs), discovered per case
# when the tests run, so the build needs no display. Each case may take 300 s (a loaded two-core machine) unless TIMEOUT says more.
# A COST marks the programs whose cases wait longest on the simulated rig: a parallel ctest on a fresh
# tree (no timings of an earlier run) starts them first instead of leaving them for the end.
function(morvanel_test name)
  if(NOT MORVANEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE morvanel_gtest_main ${T_LIBS} GTest::gtest GTest::gmock)
  # moc runs only for a program whose files (or the headers of the same name) declare a QObject: most
  # declare none.
  set(needs_moc OFF)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${abs}")
    foreach(file IN ITEMS "${abs}" "${header}")
      if(EXISTS "${file}")
        file(STRINGS "${file}" declares REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
        if(declares)
          set(needs_moc ON)
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc})
  # A fixture in an anonymous namespace is a base of its tests: harmless when the files compile as one.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT} COST ${T_COST})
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
