# Reading the one export list (cmake/exports.txt) and matching MSVC-decorated
# names against it, and the version script of the Linux libraries. Included
# by the build and by scripts run with cmake -P.
include_guard(GLOBAL)

# The listed members, in their order.
function(trovik_read_exports out)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.txt lines REGEX "^[^#]")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# For each decorated name, the member it names in the list's spelling, or "-"
# when it is not a member of CTrovik by a plain name (a deleting destructor,
# a vftable, anything outside the class).
function(trovik_undecorate undname out)
  set(members "")
  if(ARGN)
    execute_process(COMMAND ${undname} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${undname} failed")
    endif()
    # llvm-undname prints each name, then what it means, then an empty line.
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    list(FILTER lines EXCLUDE REGEX "^$")
    list(LENGTH ARGN count)
    foreach(at RANGE 1 ${count})
      math(EXPR line "2 * ${at} - 1")
      list(GET lines ${line} meaning)
      set(member -)
      if(meaning MATCHES "__[a-z]+ (CTrovik::~?[A-Za-z]+)\\(([^)]*)\\)$")
        set(name ${CMAKE_MATCH_1})
        string(REPLACE " *" "*" parameters "${CMAKE_MATCH_2}")
        if(parameters STREQUAL "void")
          set(parameters "")
        endif()
        set(member "${name}(${parameters})")
      endif()
      list(APPEND members "${member}")
    endforeach()
  endif()
  set(${out} "${members}" PARENT_SCOPE)
endfunction()

# trovik_export_list_only(<target>): the shared library <target> exports the
# listed members, its vtable and its type info, and nothing else, through a
# version script made from the list (cmake/libtrovik.map.in).
function(trovik_export_list_only target)
  trovik_read_exports(members)
  set(TROVIK_MAP_MEMBERS "")
  foreach(member IN LISTS members)
    string(APPEND TROVIK_MAP_MEMBERS "      \"${member}\";\n")
  endforeach()
  set(map ${PROJECT_BINARY_DIR}/libtrovik.map)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/libtrovik.map.in ${map} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.txt)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
endfunction()
