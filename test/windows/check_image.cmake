# Installs the Windows build into a scratch prefix and checks the installed
# Trovik.dll: the layout of the install, the exact exports and imports, the
# machine, and the hardening flags.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DREADOBJ=... -P check_image.cmake

set(expected_exports
  "??0CTrovik@@QAE@XZ"
  "??1CTrovik@@UAE@XZ"
  "?DelKey@CTrovik@@QAE_NH@Z"
  "?DelKey@CTrovik@@QAE_NPBD@Z"
  "?GetInt@CTrovik@@QAEHXZ"
  "?GetKeyInt@CTrovik@@QAEPAHXZ"
  "?GetKeyStr@CTrovik@@QAEPAPADXZ"
  "?GetMax@CTrovik@@QAEHXZ"
  "?GetStr@CTrovik@@QAEHXZ"
  "?GetType@CTrovik@@QAEEH@Z"
  "?GetType@CTrovik@@QAEEPBD@Z"
  "?GetValue@CTrovik@@QAEPAXH@Z"
  "?GetValue@CTrovik@@QAEPAXPBD@Z"
  "?SetValue@CTrovik@@QAEXHH@Z"
  "?SetValue@CTrovik@@QAEXHPBD@Z"
  "?SetValue@CTrovik@@QAEXPBD0@Z"
  "?SetValue@CTrovik@@QAEXPBDH@Z")
set(expected_imports KERNEL32.dll USER32.dll)
set(expected_flags
  "Machine: IMAGE_FILE_MACHINE_I386"
  IMAGE_FILE_DLL
  IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE
  IMAGE_DLL_CHARACTERISTICS_NX_COMPAT
  IMAGE_DLL_CHARACTERISTICS_NO_SEH)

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
foreach(file bin/Trovik.dll lib/Trovik.lib include/Trovik.h)
  if(NOT EXISTS "${PREFIX}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

set(dll "${PREFIX}/bin/Trovik.dll")
execute_process(COMMAND "${READOBJ}" --file-headers --coff-exports --coff-imports "${dll}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE result)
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

list(SORT exports)
list(SORT expected_exports)
if(NOT exports STREQUAL expected_exports)
  fail("exports differ:\n  found    ${exports}\n  expected ${expected_exports}")
endif()
list(LENGTH expected_exports count)
if(NOT addressed EQUAL count)
  fail("${addressed} exported addresses for ${count} names")
endif()
list(SORT imports)
if(NOT imports STREQUAL expected_imports)
  fail("imports differ: found ${imports}, expected ${expected_imports}")
endif()
foreach(flag IN LISTS expected_flags)
  string(FIND "${dump}" "${flag}" at)
  if(at EQUAL -1)
    fail("missing in the headers: ${flag}")
  endif()
endforeach()

if(failures EQUAL 0)
  message("${count} exports, imports ${imports}, i386, DYNAMIC_BASE NX_COMPAT NO_SEH")
else()
  message(FATAL_ERROR "${failures} image checks failed")
endif()
