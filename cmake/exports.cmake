# tv_export_list(TARGET HEADER): the shared library TARGET exports exactly the
# names of the export list in HEADER (its FN(result, name, ...) and OBJ(type)
# lines, see common/export_list.h), through a generated version script, and a
# test checks its dynamic symbol table against the same names.
function(tv_export_list target header)
  # The list's lines end in a backslash, which file(STRINGS) would read as
  # an escape, so the entries are matched in the whole text, each at the
  # start of a line.
  file(READ ${header} text)
  string(REGEX MATCHALL "\n[ \t]*(FN\\([^,\n]+,[ \t]*[A-Za-z_][A-Za-z_0-9]*|OBJ\\([A-Za-z_][A-Za-z_0-9]*\\))"
         entries "${text}")
  set(names "")
  foreach(e IN LISTS entries)
    if(e MATCHES "FN\\([^,]+,[ \t]*([A-Za-z_][A-Za-z_0-9]*)$")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(e MATCHES "OBJ\\(([A-Za-z_][A-Za-z_0-9]*)\\)$")
      list(APPEND names new_${CMAKE_MATCH_1} delete_${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${header} lists no exports")
  endif()
  set(script "{\n  global:\n")
  foreach(n IN LISTS names)
    string(APPEND script "    ${n};\n")
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${map} "${script}")
  string(REPLACE ";" "\n" text "${names}")
  file(WRITE ${list} "${text}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> -DLIST=${list}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_exports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS unit)
endfunction()
