# trovik_install_cmake_package(<destination> [install() options...]): the
# package find_package(Trovik) reads, in <destination>: the exported targets
# as Trovik::<name>, the config file, and a version file that accepts the same
# major version and pointer size. Further arguments (e.g. COMPONENT) go to
# each install().
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

function(trovik_install_cmake_package destination)
  install(EXPORT TrovikTargets NAMESPACE Trovik:: DESTINATION ${destination} ${ARGN})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TrovikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TrovikConfig.cmake INSTALL_DESTINATION ${destination})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/TrovikConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/TrovikConfig.cmake ${PROJECT_BINARY_DIR}/TrovikConfigVersion.cmake
    DESTINATION ${destination} ${ARGN})
endfunction()
