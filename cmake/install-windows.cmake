# What a Windows developer gets from `cmake --install` of either Windows
# build, and the zip CPack makes of it:
#   bin/Trovik.dll, bin/Trovik.pdb    the module and its debug information
#   lib/Trovik.lib                    the import library
#   include/Trovik.h                  the header
#   lib/cmake/Trovik/                 find_package(Trovik): target Trovik::trovik
#   LICENSE
# The package's version file also carries the pointer size, so a 32-bit
# host's find_package skips a 64-bit prefix and the other way round.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)

# trovik_install_windows(): the install rules of the module, and the zip
# where this is the top-level project.
function(trovik_install_windows)
  set_target_properties(Trovik PROPERTIES EXPORT_NAME trovik)
  target_include_directories(Trovik INTERFACE $<INSTALL_INTERFACE:include>)
  install(TARGETS Trovik EXPORT TrovikTargets RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(FILES $<TARGET_PDB_FILE:Trovik> DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/include/Trovik.h DESTINATION include)
  if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  endif()

  trovik_install_cmake_package(lib/cmake/Trovik)

  # `cpack` in the build directory: Trovik-<version>-win32.zip or -win64.zip,
  # the installed tree under one top directory of the same name. A parent
  # project that installs this tree with its own makes its own packages.
  if(NOT PROJECT_IS_TOP_LEVEL)
    return()
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Trovik)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME Trovik-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
  include(CPack)
endfunction()
