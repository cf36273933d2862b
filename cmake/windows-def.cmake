# Writes the module's .def file: each member of the export list by the name
# the compiler decorated it with in the table's objects, so that the 32-bit
# and the 64-bit module export what hosts built from the header call, and
# with the ordinal of its place in the list, from 1: a member added at the
# end takes the next ordinal and renumbers none, so a host that imports by
# ordinal keeps calling the member it was linked with.
#   cmake -DNM=... -DUNDNAME=... -DOBJECTS=a.obj|b.obj -DOUTPUT=Trovik.def -P windows-def.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/exports.cmake)

string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
execute_process(COMMAND ${NM} --defined-only --extern-only --format=just-symbols ${OBJECTS}
  OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed")
endif()
string(REGEX MATCHALL "\\?[^\n]+" decorated "${text}")
list(REMOVE_DUPLICATES decorated)
trovik_undecorate(${UNDNAME} members ${decorated})

trovik_read_exports(wanted)
set(def "; Made by cmake/windows-def.cmake from cmake/exports.txt.\nLIBRARY Trovik.dll\nEXPORTS\n")
set(ordinal 0)
foreach(member IN LISTS wanted)
  math(EXPR ordinal "${ordinal} + 1")
  set(found "")
  foreach(name member_of IN ZIP_LISTS decorated members)
    if(member_of STREQUAL member)
      list(APPEND found "${name}")
    endif()
  endforeach()
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${member}: defined as '${found}' in the table's objects, not once")
  endif()
  string(APPEND def "  ${found} @${ordinal}\n")
endforeach()
file(WRITE ${OUTPUT} "${def}")
