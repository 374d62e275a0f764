# Helpers shared by write_def.cmake and check_exports.cmake.

# tv_demangle(CXXFILT OUT names...): OUT gets the demangled names (as the
# export table spells them, without the i686 C prefix), in order. A stdcall
# suffix (@N) is dropped first, since c++filt would not read it.
function(tv_demangle cxxfilt out)
  set(input "")
  foreach(n IN LISTS ARGN)
    string(REGEX REPLACE "@[0-9]+$" "" n "${n}")
    string(APPEND input "${n}\n")
  endforeach()
  string(RANDOM LENGTH 8 tag)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/demangle_${tag}.txt)
  file(WRITE ${file} "${input}")
  execute_process(COMMAND ${cxxfilt} -n INPUT_FILE ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  file(REMOVE ${file})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${cxxfilt} failed")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# tv_class_of(NAME CLASSES OUT): OUT is the class of CLASSES whose member,
# table or type information the demangled NAME is, or empty.
function(tv_class_of name classes out)
  set(owner "")
  foreach(c IN LISTS classes)
    string(FIND "${name}" "${c}::" at)
    if(at EQUAL 0 OR name STREQUAL "vtable for ${c}" OR name STREQUAL "typeinfo for ${c}"
       OR name STREQUAL "typeinfo name for ${c}")
      set(owner ${c})
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()
