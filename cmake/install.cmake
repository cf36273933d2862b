# Installs the library, its header, a CMake package (find_package(Trovik),
# target Trovik::trovik) and trovik.pc. Components: `runtime` is what hosts
# need to run, `development` what they need to be built.
include(CMakePackageConfigHelpers)

install(TARGETS trovik trovik_static EXPORT TrovikTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

set(TROVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Trovik)
install(EXPORT TrovikTargets NAMESPACE Trovik:: DESTINATION ${TROVIK_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TrovikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TrovikConfig.cmake INSTALL_DESTINATION ${TROVIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TrovikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TrovikConfig.cmake ${PROJECT_BINARY_DIR}/TrovikConfigVersion.cmake
  DESTINATION ${TROVIK_CMAKE_DIR} COMPONENT development)

# The .pc file finds its prefix from its own place, so the tree can move.
file(RELATIVE_PATH TROVIK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/trovik.pc.in ${PROJECT_BINARY_DIR}/trovik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/trovik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# A parent project that installs this tree with its own makes its own packages.
if(PROJECT_IS_TOP_LEVEL)
  include(${PROJECT_SOURCE_DIR}/cmake/debian-packages.cmake)
endif()
