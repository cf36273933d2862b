# What `cmake --install` lays out on Linux: the library, its header, a CMake
# package (find_package(Trovik), target Trovik::trovik) and trovik.pc,
# trovik-dialog and trovik-shell. Components: `runtime` is what hosts need to
# run, `development` what they need to be built, `dialog` the desktop
# question (the library works without it), `shell` the demo host. The Debian
# packages are made of this install by debian/rules.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)

# trovik_install_linux(): the install rules of every target built here.
function(trovik_install_linux)
  install(TARGETS trovik trovik_static EXPORT TrovikTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  trovik_install_cmake_package(${CMAKE_INSTALL_LIBDIR}/cmake/Trovik COMPONENT development)
  trovik_install_pkg_config()
  if(TARGET trovik-dialog)
    install(TARGETS trovik-dialog RUNTIME DESTINATION ${TROVIK_DIALOG_DIR} COMPONENT dialog)
  endif()
  if(TARGET trovik-shell)
    trovik_install_program(trovik-shell ${CMAKE_INSTALL_BINDIR} shell)
  endif()
  if(TARGET trovik-shell-manual)  # left out where the shell cannot run to write it
    get_target_property(shell_dir trovik-shell-manual BINARY_DIR)
    install(FILES ${shell_dir}/trovik-shell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT shell)
  endif()
endfunction()

# For the prefix /usr, trovik.pc names the system's directories as they are,
# so that pkg-config leaves them out of the flags (and puts a sysroot before
# them). For any other prefix it finds the prefix from its own place, so the
# installed tree can move.
function(trovik_install_pkg_config)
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
endfunction()

# trovik_install_program(<target> <destination> <component>): installs a
# program that loads libtrovik into <destination> (relative to the prefix),
# with a run path to the library relative to itself (TROVIK_INSTALL_RPATH).
function(trovik_install_program target destination component)
  if(TROVIK_INSTALL_RPATH)
    file(RELATIVE_PATH to_lib /${destination} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} COMPONENT ${component})
endfunction()
