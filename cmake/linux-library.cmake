# libtrovik.so.1 and libtrovik.a: the table with the POSIX question. The
# shared library exports the public members of CTrovik, its vtable and its
# type info, and nothing else.
include(${PROJECT_SOURCE_DIR}/cmake/exports.cmake)
trovik_read_exports(members)
set(TROVIK_MAP_MEMBERS "")
foreach(member IN LISTS members)
  string(APPEND TROVIK_MAP_MEMBERS "      \"${member}\";\n")
endforeach()
set(TROVIK_EXPORTS ${PROJECT_BINARY_DIR}/libtrovik.map)
configure_file(${PROJECT_SOURCE_DIR}/cmake/libtrovik.map.in ${TROVIK_EXPORTS} @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TROVIK_EXPORT_LIST})

foreach(kind SHARED STATIC)
  if(kind STREQUAL SHARED)
    set(target trovik)
    set(program trovik_dialog_program_shared)
  else()
    set(target trovik_static)
    set(program trovik_dialog_program_static)
  endif()
  add_library(${target} ${kind} $<TARGET_OBJECTS:trovik_table> $<TARGET_OBJECTS:trovik_platform>
    $<TARGET_OBJECTS:${program}>)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME trovik
    EXPORT_NAME ${target}
    PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/Trovik.h
    # where trovik-dialog is found relative to the library (platform/)
    LIBRARY_OUTPUT_DIRECTORY ${TROVIK_BUILD_LIBDIR}
    ARCHIVE_OUTPUT_DIRECTORY ${TROVIK_BUILD_LIBDIR})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  add_library(Trovik::${target} ALIAS ${target})
endforeach()

set_target_properties(trovik PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1
  LINK_DEPENDS ${TROVIK_EXPORTS})
target_link_options(trovik PRIVATE -Wl,--version-script=${TROVIK_EXPORTS} -Wl,--as-needed)
if(NOT TROVIK_SANITIZE)  # a sanitizer's runtime comes with the executable
  target_link_options(trovik PRIVATE -Wl,--no-undefined)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/hardening.cmake)
trovik_harden(trovik_table trovik_platform trovik_dialog_program_shared
  trovik_dialog_program_static trovik)
if(TARGET trovik-dialog)
  trovik_harden(trovik-dialog)
  # Built with the library, so that a host built in the tree gets its dialog.
  add_dependencies(trovik trovik-dialog)
endif()

# Installed programs find the library by a run path relative to their own
# place, so an installed tree works wherever it was put. Debian packages put
# the library where the loader looks, and carry none.
option(TROVIK_INSTALL_RPATH "Give installed programs a run path relative to themselves" ON)

# trovik_install_program(<target> <destination> <component>): installs a
# program that loads libtrovik into <destination> (relative to the prefix).
function(trovik_install_program target destination component)
  if(NOT TROVIK_INSTALL)
    return()
  endif()
  if(TROVIK_INSTALL_RPATH)
    file(RELATIVE_PATH to_lib /${destination} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} COMPONENT ${component})
endfunction()

if(TROVIK_INSTALL)
  include(${PROJECT_SOURCE_DIR}/cmake/install.cmake)
endif()
