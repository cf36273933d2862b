# Installs the Windows build into a scratch prefix and checks the installed
# Trovik.dll: the exports against cmake/exports.txt and the table in
# docs/windows.md, the imports, the machine, the hardening flags and the
# version resource.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DREADOBJ=... -DUNDNAME=... -DBITS=32|64
#         -DDOCS=docs/windows.md -P check_image.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exports.cmake)

set(expected_imports KERNEL32.dll USER32.dll)
# What the headers must show; the one resource is the version resource.
set(expected_flags IMAGE_FILE_DLL IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE
  IMAGE_DLL_CHARACTERISTICS_NX_COMPAT "Total Number of Resources: 1"
  "Type: VERSIONINFO (ID 16)")
if(BITS EQUAL 64)
  list(APPEND expected_flags "Machine: IMAGE_FILE_MACHINE_AMD64"
    IMAGE_DLL_CHARACTERISTICS_HIGH_ENTROPY_VA)
  set(docs_column 2)
else()
  list(APPEND expected_flags "Machine: IMAGE_FILE_MACHINE_I386" IMAGE_DLL_CHARACTERISTICS_NO_SEH)
  set(docs_column 1)
endif()

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(dll "${PREFIX}/bin/Trovik.dll")
execute_process(COMMAND "${READOBJ}" --file-headers --coff-exports --coff-imports --coff-resources
  "${dll}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "llvm-readobj failed on ${dll}")
endif()

# Each block of the dump opens with "Export {", "Import {" or
# "DelayImport {"; its "Name:" line names the export or the imported DLL.
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(block "")
set(exports "")
set(imports "")
set(addressed 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^(Export|Import|DelayImport) {$")
    set(block ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Name: (.+)$")
    if(block STREQUAL "Export")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(block STREQUAL "Import")
      list(APPEND imports "${CMAKE_MATCH_1}")
    elseif(block STREQUAL "DelayImport")
      fail("delay-loaded import: ${CMAKE_MATCH_1}")
    endif()
  elseif(block STREQUAL "Export" AND line MATCHES "^RVA: 0x[0-9A-F]*[1-9A-F]")
    math(EXPR addressed "${addressed} + 1")  # an export, named or by ordinal only
  endif()
endforeach()

# The exports, read back as members, are the list: each once, nothing else.
trovik_read_exports(expected_members)
trovik_undecorate(${UNDNAME} members ${exports})
set(sorted_members ${members})
list(SORT sorted_members)
list(SORT expected_members)
if(NOT sorted_members STREQUAL expected_members)
  fail("exports differ from cmake/exports.txt:\n  found    ${exports}\n  meaning  ${members}")
endif()
list(LENGTH expected_members count)
if(NOT addressed EQUAL count)
  fail("${addressed} exported addresses for ${count} members")
endif()

# The table of decorated names in the docs says what the image exports.
file(STRINGS "${DOCS}" rows REGEX "^\\| `CTrovik::")
list(LENGTH rows documented)
if(NOT documented EQUAL count)
  fail("${DOCS} lists ${documented} members, the list ${count}")
endif()
foreach(row IN LISTS rows)
  string(REGEX MATCHALL "`[^`]+`" cells "${row}")
  list(GET cells 0 member)
  list(GET cells ${docs_column} name)
  string(REPLACE "`" "" member "${member}")
  string(REPLACE "`" "" name "${name}")
  list(FIND exports "${name}" at)
  if(at EQUAL -1)
    fail("${DOCS}: ${name} (${member}) is not exported")
  else()
    list(GET members ${at} exported_member)
    if(NOT exported_member STREQUAL member)
      fail("${DOCS}: ${name} is ${exported_member}, not ${member}")
    endif()
  endif()
endforeach()

list(SORT imports)
if(NOT imports STREQUAL expected_imports)
  fail("imports differ: found ${imports}, expected ${expected_imports}")
endif()
foreach(flag IN LISTS expected_flags)
  string(FIND "${dump}" "${flag}" at)
  if(at EQUAL -1)
    fail("missing in the dump: ${flag}")
  endif()
endforeach()

if(failures EQUAL 0)
  message("${count} exports as listed, imports ${imports}, ${BITS}-bit, flags and version resource")
else()
  message(FATAL_ERROR "${failures} image checks failed")
endif()
