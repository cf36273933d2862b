# Run by CPack after it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS).
#
# CPack gives every package with a shared library under /lib or /usr/lib a
# postinst and a postrm that call ldconfig, and has no setting that leaves
# them out: CPackDeb.cmake decides it from where the library lies, and only a
# postinst or postrm of the project's own among the control files takes their
# place. Debian wants the loader's cache refreshed by dpkg's ldconfig trigger
# instead, which the package activates with its triggers file. So a package
# that activates the trigger, and whose postinst and postrm are CPack's
# ldconfig calls and nothing else, is built again by dpkg-deb from its own
# contents less those two scripts. A script that does more stops the build:
# it needs a decision.

# CPack's script: calls ldconfig on configure (postinst) or remove (postrm).
set(cpack_ldconfig_call
  "^#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n*$")

set(tree ${CPACK_TOPLEVEL_DIRECTORY}/trigger-only)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB scripts ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  set(activation)
  if(EXISTS ${tree}/DEBIAN/triggers)
    file(STRINGS ${tree}/DEBIAN/triggers activation REGEX "^activate-noawait ldconfig$")
  endif()
  if(NOT scripts OR NOT activation)
    continue()
  endif()
  foreach(script IN LISTS scripts)
    file(READ ${script} text)
    if(NOT text MATCHES "${cpack_ldconfig_call}")
      message(FATAL_ERROR "${package}: ${script} is more than CPack's ldconfig call; "
                          "cmake/debian/trigger-only.cmake would drop it")
    endif()
  endforeach()
  file(REMOVE ${scripts})
  # As CPack made it: every file owned by root, the archives compressed with gzip.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${package} NAME)
  message(STATUS "${name}: the ldconfig trigger alone, CPack's ldconfig calls left out")
endforeach()
file(REMOVE_RECURSE ${tree})
