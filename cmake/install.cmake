# Installs the library, its header, a CMake package (find_package(Trovik),
# target Trovik::trovik) and trovik.pc. Components: `runtime` is what hosts
# need to run, `development` what they need to be built.
include(${PROJECT_SOURCE_DIR}/cmake/package-config.cmake)

install(TARGETS trovik trovik_static EXPORT TrovikTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

trovik_install_cmake_package(${CMAKE_INSTALL_LIBDIR}/cmake/Trovik COMPONENT development)

# For the prefix /usr, trovik.pc names the system's directories as they are,
# so that pkg-config leaves them out of the flags (and puts a sysroot before
# them). For any other prefix it finds the prefix from its own place, so the
# installed tree can move.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TROVIK_PC_PREFIX /usr)
else()
  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" pc_to_prefix ${pc_to_prefix})
  set(TROVIK_PC_PREFIX \${pcfiledir}/${pc_to_prefix})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/trovik.pc.in ${PROJECT_BINARY_DIR}/trovik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/trovik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# A parent project that installs this tree with its own makes its own packages.
if(PROJECT_IS_TOP_LEVEL)
  include(${PROJECT_SOURCE_DIR}/cmake/debian-packages.cmake)
endif()
