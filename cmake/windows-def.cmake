# Writes the module's .def file: each member of the export list by the name
# the compiler decorated it with in the table's objects, so that the 32-bit
# and the 64-bit module export what hosts built from the header call.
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
foreach(member IN LISTS wanted)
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
  string(APPEND def "  ${found}\n")
endforeach()
file(WRITE ${OUTPUT} "${def}")
