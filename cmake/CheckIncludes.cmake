# Fails when a source file includes a header of a folder on the same or a higher floor.
# cmake -DSOURCE_DIR=<tree> -P CheckIncludes.cmake
#
# Floors from the ground up; a folder may include only its own headers and those of lower floors.
# Controls are apart: no control includes another. Test seams are for tests only: the rig simulator
# (sim/) and the scripted dialogs may be included by test files and test-support files (a file name
# with "test" in it: foo_test.cpp, screens_testing.h, propertiestest_util.h), and by no other file.
# e2e/, bench/, fuzz/ and sim/ themselves are not checked.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

# folder floor (the longest matching folder decides)
set(MORVANEL_FLOORS
  common 10
  platform 20
  controls 30
  records 40
  widgets 40
  core 50
  reports 60
  drive 60
  drive/page 65
  screens 60
  screens/properties 65
  checkinfo 60
  testruns 60
  database 60
  app 70)

# The folder a path (relative to the tree) belongs to, and its floor; empty when none.
function(morvanel_folder_of path out_folder out_floor)
  set(best "")
  set(best_floor "")
  list(LENGTH MORVANEL_FLOORS n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET MORVANEL_FLOORS ${i} folder)
    list(GET MORVANEL_FLOORS ${j} floor)
    string(LENGTH "${folder}" len)
    string(LENGTH "${best}" best_len)
    if(path MATCHES "^${folder}/" AND len GREATER best_len)
      set(best "${folder}")
      set(best_floor "${floor}")
    endif()
  endforeach()
  # Each control is a folder of its own.
  if(best STREQUAL "controls" AND path MATCHES "^controls/([^/]+)/")
    set(best "controls/${CMAKE_MATCH_1}")
  endif()
  set(${out_folder} "${best}" PARENT_SCOPE)
  set(${out_floor} "${best_floor}" PARENT_SCOPE)
endfunction()

set(violations "")
set(sources "")
foreach(top common platform controls records widgets core reports drive screens checkinfo testruns database app)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
  list(APPEND sources ${found})
endforeach()
foreach(src IN LISTS sources)
  morvanel_folder_of("${src}" folder floor)
  if(folder STREQUAL "")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # a header beside the file
    endif()
    if(header MATCHES "^sim/" OR header STREQUAL "platform/dialogs/scripteddialogs.h")
      get_filename_component(name "${src}" NAME)
      if(NOT name MATCHES "test" AND NOT folder STREQUAL "platform")
        list(APPEND violations "${src}: ${header} (a test seam, for tests only)")
      endif()
      continue()
    endif()
    morvanel_folder_of("${header}" target target_floor)
    if(target STREQUAL "")
      if(header MATCHES "^(e2e|bench|fuzz|scripts)/")
        list(APPEND violations "${src}: ${header} (not a library folder)")
      endif()
      continue()
    endif()
    if(target STREQUAL folder)
      continue()
    endif()
    if(folder MATCHES "^controls/" AND target MATCHES "^controls/")
      list(APPEND violations "${src}: ${header} (a control includes another control)")
    elseif(NOT target_floor LESS floor)
      if(folder MATCHES "^platform" AND target MATCHES "^platform")
        continue()  # the platform stand-ins may use each other
      endif()
      list(APPEND violations "${src}: ${header} (${target} is not below ${folder})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${count} include(s) against the floors:\n  ${text}")
endif()
message(STATUS "Includes run down the floors.")
