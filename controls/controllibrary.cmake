# morvanel_control(<name> SOURCES <files...> [PUBLIC_LIBS <libs...>] [PRIVATE_LIBS <libs...>])
# One control as a shared library lib<name>.so. Its symbols are hidden unless marked with <NAME>_EXPORT
# from the header that generate_export_header writes, included as "controls/<name>/<name>_export.h".
# Included in every control folder: the module keeps its own folder in a folder-scoped variable.
include(GenerateExportHeader)
include_guard(GLOBAL)

function(morvanel_control name)
  cmake_parse_arguments(C "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${C_SOURCES})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  generate_export_header(${name}
    EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/include/controls/${name}/${name}_export.h)
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include)
  target_link_libraries(${name} PUBLIC ${C_PUBLIC_LIBS} PRIVATE ${C_PRIVATE_LIBS})
  # A static library linked here is linked into the programs as well: it keeps one object per file, so
  # a program takes only the objects it uses and no global of it exists in two modules.
  foreach(lib IN LISTS C_PUBLIC_LIBS C_PRIVATE_LIBS)
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${lib} PROPERTIES UNITY_BUILD OFF)
      endif()
    endif()
  endforeach()
endfunction()
