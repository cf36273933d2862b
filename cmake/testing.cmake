# trovik_test(<name> <subject> {GTEST | COMMAND <command>...} [SHIPPED]
#             [PROPERTIES <property> <value>...])
#
# Registers a test of one subject of test/ (table, shell, windows, shipping):
# labelled with the subject, so that `ctest -L <subject>` runs it; run
# without DISPLAY and WAYLAND_DISPLAY, so that no test can put a question to
# the person at the screen (a test that needs a display starts a virtual X
# server of its own and names it itself). GTEST: <name> is a GoogleTest
# target, each of whose tests ctest finds and runs alone. COMMAND: one test
# named <name> that runs the command. SHIPPED adds the label "shipped": a
# host of the shipped library as hosts link it, run by the desktop and
# valgrind test presets (under $TROVIK_TEST_WRAPPER) and left out of the
# default one.
include_guard(GLOBAL)
function(trovik_test name subject)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GTEST;SHIPPED" "" "COMMAND;PROPERTIES")
  set(labels ${subject})
  if(arg_SHIPPED)
    list(APPEND labels shipped)
  endif()
  set(no_display DISPLAY=unset: WAYLAND_DISPLAY=unset:)
  if(arg_GTEST)
    # Discovery writes each property into a script of its own: a list's
    # separators must survive that.
    string(REPLACE ";" "\\;" labels "${labels}")
    string(REPLACE ";" "\\;" no_display "${no_display}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES
      LABELS "${labels}" ENVIRONMENT_MODIFICATION "${no_display}" ${arg_PROPERTIES})
  else()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES
      LABELS "${labels}" ENVIRONMENT_MODIFICATION "${no_display}" ${arg_PROPERTIES})
  endif()
endfunction()

# For the folders not yet registered through trovik_test: every test
# registered in the calling directory by add_test runs without DISPLAY and
# WAYLAND_DISPLAY. (Tests found by gtest_discover_tests are not listed here;
# their binaries clear the display in their own main, test/common/main.cpp.)
function(trovik_tests_without_display)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      DISPLAY=unset: WAYLAND_DISPLAY=unset:)
  endforeach()
endfunction()
