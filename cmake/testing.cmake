# trovik_test(<name> <subject> {GTEST | COMMAND <command>...} [SHIPPED]
#             [ENVIRONMENT <variable>=<value>...] [PROPERTIES <property> <value>...])
#
# Registers a test of one subject of test/ (table, shell, question, windows,
# shipping): labelled with the subject, so that `ctest -L <subject>` runs it;
# run without DISPLAY and WAYLAND_DISPLAY, so that no test can put a question
# to the person at the screen (a test that needs a display starts a virtual X
# server or a compositor of its own and names it itself). GTEST: <name> is a
# GoogleTest target, each of whose tests ctest finds and runs alone. COMMAND:
# one test named <name> that runs the command. SHIPPED adds the label
# "shipped": the shipped library as hosts link it, run by the desktop and
# valgrind test presets (under $TROVIK_TEST_WRAPPER) and left out of the
# default one. ENVIRONMENT: variables the test runs with, set in the same
# property that clears the display. PROPERTIES: any other test properties.
include_guard(GLOBAL)
function(trovik_test name subject)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GTEST;SHIPPED" "" "COMMAND;ENVIRONMENT;PROPERTIES")
  set(labels ${subject})
  if(arg_SHIPPED)
    list(APPEND labels shipped)
  endif()
  set(environment DISPLAY=unset: WAYLAND_DISPLAY=unset:)
  foreach(setting IN LISTS arg_ENVIRONMENT)
    string(REGEX REPLACE "^([^=]*)=" "\\1=set:" setting "${setting}")
    list(APPEND environment "${setting}")
  endforeach()
  if(arg_GTEST)
    # Discovery writes each property into a script of its own: a list's
    # separators must survive that.
    string(REPLACE ";" "\\;" labels "${labels}")
    string(REPLACE ";" "\\;" environment "${environment}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES
      LABELS "${labels}" ENVIRONMENT_MODIFICATION "${environment}" ${arg_PROPERTIES})
  else()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES
      LABELS "${labels}" ENVIRONMENT_MODIFICATION "${environment}" ${arg_PROPERTIES})
  endif()
endfunction()
