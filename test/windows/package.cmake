# The Windows package as a developer meets it: `cmake --install` lays out the
# expected tree; a host project finds it with find_package(Trovik), builds
# against it and runs with the DLL beside it; `cpack` zips the same tree.
#   cmake -DBUILD_DIR=... -DWORK=... -DSOURCE=test/windows/consumer
#         -DTOOLCHAIN=... -DEMULATOR=... -DZIP=Trovik-<version>-win32.zip -P package.cmake
cmake_minimum_required(VERSION 3.25)

set(layout bin/Trovik.dll bin/Trovik.pdb include/Trovik.h lib/Trovik.lib
  lib/cmake/Trovik/TrovikConfig.cmake lib/cmake/Trovik/TrovikConfigVersion.cmake
  lib/cmake/Trovik/TrovikTargets.cmake)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: ${result}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file IN LISTS layout)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The host, as its developer builds it: the package found by its prefix alone.
set(host "${WORK}/host")
run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${host}" -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${host}")
file(COPY "${prefix}/bin/Trovik.dll" DESTINATION "${host}")
run(${EMULATOR} "${host}/consumer.exe")
message("find_package(Trovik): host built against ${prefix} and ran")

# The zip holds the installed tree under one directory named as the zip.
run(cpack -B "${WORK}/packages" --config "${BUILD_DIR}/CPackConfig.cmake")
set(zip "${WORK}/packages/${ZIP}")
if(NOT EXISTS "${zip}")
  message(FATAL_ERROR "cpack made no ${ZIP}")
endif()
file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK}/unzipped")
string(REGEX REPLACE "\\.zip$" "" top "${ZIP}")
file(GLOB_RECURSE zipped RELATIVE "${WORK}/unzipped/${top}" "${WORK}/unzipped/${top}/*")
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
list(SORT zipped)
list(SORT installed)
if(NOT zipped STREQUAL installed)
  message(FATAL_ERROR "${ZIP} holds ${zipped}\nthe install ${installed}")
endif()
message("${ZIP}: the installed tree")
