# What `cmake --install` lays out on Linux, and the Debian packages CPack
# makes of it. The library, its header, a CMake package (find_package(Trovik),
# target Trovik::trovik) and trovik.pc, trovik-dialog and trovik-shell.
# Components: `runtime` is what hosts need to run, `development` what they
# need to be built, `dialog` the desktop question (the library works without
# it), `shell` the demo host.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake)

# trovik_install_linux(): the install rules of every target built here, and
# the Debian packages where this is the top-level project.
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
  # A parent project that installs this tree with its own makes its own packages.
  if(PROJECT_IS_TOP_LEVEL)
    trovik_debian_packages()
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

# Debian packages of the install, made by `cpack -G DEB` in a build configured
# for them (the `package` preset: prefix /usr, no run path):
#   libtrovik1     the shared library; it recommends trovik-dialog
#   trovik-dialog  the program that puts the library's question on the desktop
#                  (GTK 3), apart so that the library pulls in no GUI library
#   libtrovik-dev  header, .so link, static library, CMake package, trovik.pc
#   trovik-shell   the demo host
# Each carries the licence as its copyright file and the packaging changelog.
# The package version and the maintainer come from cmake/debian/changelog,
# whose latest entry must be for this version of the project.

# trovik_debian_package(<component> <package> <section> <synopsis> <paragraph>):
# the package of an install component, with its copyright and changelog. The
# description is the synopsis, the paragraph about Trovik, then <paragraph>;
# lines are broken with \n at Debian's 80 columns.
macro(trovik_debian_package component package section synopsis paragraph)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${synopsis}\n${about}\n.\n${paragraph}")
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endmacro()

# trovik_debian_packages(): CPack's configuration for the packages above.
function(trovik_debian_packages)
  set(TROVIK_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
  file(STRINGS ${TROVIK_DEBIAN_DIR}/changelog latest LIMIT_COUNT 1)
  if(NOT latest MATCHES "^trovik \\(${PROJECT_VERSION}-([0-9]+)\\)")
    message(FATAL_ERROR "cmake/debian/changelog: the latest entry, '${latest}', is not for "
                        "version ${PROJECT_VERSION}; add one")
  endif()
  set(TROVIK_DEBIAN_RELEASE ${CMAKE_MATCH_1})
  file(STRINGS ${TROVIK_DEBIAN_DIR}/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- (.*>).*" "\\1" TROVIK_DEBIAN_MAINTAINER "${signature}")

  # The licence in Debian's machine-readable copyright format, from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the licence's terms")
  endif()
  set(holders ${CMAKE_MATCH_1})
  string(REPLACE "\n\n" "\n.\n" terms "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: trovik\n\n"
    "Files: *\nCopyright: ${holders}\nLicense: Expat\n ${terms}\n")

  # Debian wants the changelog compressed at the highest level, with no name or
  # time in the gzip header, so that builds are reproducible.
  execute_process(COMMAND gzip -9nc ${TROVIK_DEBIAN_DIR}/changelog
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

  set(about "Trovik is an in-memory table that maps integer or string keys to\n\
integer or string values, and asks the person at the screen, in a desktop\n\
dialog or on the terminal, before it replaces a value.")
  trovik_debian_package(runtime libtrovik1 libs
    "typed key-value table that asks before it replaces"
    "This package holds the shared library. Without trovik-dialog, which it\n\
recommends, the question is put on the terminal.")
  trovik_debian_package(dialog trovik-dialog x11
    "typed key-value table that asks before it replaces - desktop question"
    "This package holds the program that puts the library's question on an X11\n\
or Wayland desktop, as a GTK 3 dialog that screen readers can read.")
  trovik_debian_package(development libtrovik-dev libdevel
    "typed key-value table that asks before it replaces - development files"
    "This package holds the header, the static library, and the CMake and\n\
pkg-config files that hosts are built with.")
  trovik_debian_package(shell trovik-shell utils
    "interactive shell over a Trovik table"
    "This package holds trovik-shell, which reads commands that set, get,\n\
list and delete the keys of one table.")

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dialog development shell)
  set(CPACK_PACKAGE_NAME trovik)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  # CPack puts this summary before each package's description unless it is
  # CPack's own default; each package here has a synopsis of its own.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TROVIK_DEBIAN_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TROVIK_DEBIAN_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SOURCE trovik)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(version ${PROJECT_VERSION}-${TROVIK_DEBIAN_RELEASE})

  # The library's package: an shlibs file, so that packages of hosts built
  # against it depend on this version or a later one, and the loader's cache
  # refreshed by a trigger alone: CPack's own ldconfig calls are taken out again
  # once the packages are made.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${TROVIK_DEBIAN_DIR}/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${TROVIK_DEBIAN_DIR}/trigger-only.cmake)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtrovik1 (= ${version})")
  # The program and the library speak the answer pipe's protocol of one version.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "trovik-dialog (= ${version})")

  # dpkg-shlibdeps finds the library trovik-shell needs in the library's staged
  # package, but reads no shlibs file there: that dependency is named here as
  # the library's shlibs file names it, and the rest come from dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR}/_CPack_Packages/Linux/DEB/trovik-${PROJECT_VERSION}-Linux/runtime${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set(CPACK_DEBIAN_SHELL_PACKAGE_DEPENDS "libtrovik1 (>= ${version})")
  include(CPack)
endfunction()
