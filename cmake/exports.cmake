# tv_export_list(TARGET HEADER): the shared library TARGET exports exactly the
# names of the export list in HEADER (its FN(result, name, ...), OBJ(type) and
# CLASS(name) lines, see common/export_list.h), through a generated version
# script, and a test checks its dynamic symbol table against the same list.
# A CLASS exports the class's members, table and type information.
function(tv_export_list target header)
  # The list's lines end in a backslash, which file(STRINGS) would read as
  # an escape, so the entries are matched in the whole text, each at the
  # start of a line.
  file(READ ${header} text)
  string(REGEX MATCHALL "\n[ \t]*(FN\\([^,\n]+,[ \t]*[A-Za-z_][A-Za-z_0-9]*|(OBJ|CLASS)\\([A-Za-z_][A-Za-z_0-9]*\\))"
         entries "${text}")
  set(names "")
  set(classes "")
  foreach(e IN LISTS entries)
    if(e MATCHES "FN\\([^,]+,[ \t]*([A-Za-z_][A-Za-z_0-9]*)$")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(e MATCHES "OBJ\\(([A-Za-z_][A-Za-z_0-9]*)\\)$")
      list(APPEND names new_${CMAKE_MATCH_1} delete_${CMAKE_MATCH_1})
    elseif(e MATCHES "CLASS\\(([A-Za-z_][A-Za-z_0-9]*)\\)$")
      list(APPEND classes ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(names STREQUAL "" AND classes STREQUAL "")
    message(FATAL_ERROR "${header} lists no exports")
  endif()
  set(script "{\n  global:\n")
  foreach(n IN LISTS names)
    string(APPEND script "    ${n};\n")
  endforeach()
  if(classes)
    string(APPEND script "    extern \"C++\" {\n")
    foreach(c IN LISTS classes)
      string(APPEND script "      ${c}::*;\n      \"vtable for ${c}\";\n      \"typeinfo for ${c}\";\n")
      string(APPEND script "      \"typeinfo name for ${c}\";\n")
    endforeach()
    string(APPEND script "    };\n")
  endif()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  string(REPLACE ";" "\n" text "${names}")
  file(WRITE ${list} "${text}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  if(WIN32)
    # A DLL exports what its module definition file lists: the names, and the
    # members, tables and type information of the classes, found in the
    # target's objects just before each link.
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    add_custom_command(TARGET ${target} PRE_LINK
      COMMAND ${CMAKE_COMMAND} -DOBJECTS=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir -DLIST=${list}
              "-DCLASSES=${classes}" -DNM=${CMAKE_NM} -DCXXFILT=${TV_CXXFILT} -DDEF=${def}
              -DLIBRARY=$<TARGET_FILE_NAME:${target}> -P ${CMAKE_SOURCE_DIR}/cmake/write_def.cmake
      VERBATIM)
    target_link_options(${target} PRIVATE ${def})
  else()
    file(WRITE ${map} "${script}")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> -DLIST=${list} "-DCLASSES=${classes}"
            -DOBJDUMP=${CMAKE_OBJDUMP} -DCXXFILT=${TV_CXXFILT} -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS unit)
endfunction()

# tv_class_library(TARGET): a library that exports C++ classes. It is built
# with default visibility so that whole classes (members, tables, type
# information) can be exported; its version script (tv_export_list) then
# keeps everything but the listed classes and names local.
function(tv_class_library target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
endfunction()
