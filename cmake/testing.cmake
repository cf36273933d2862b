# No test may ask the person at the screen: every test registered in the
# calling directory runs without DISPLAY and WAYLAND_DISPLAY. A test that
# needs a display starts a virtual X server of its own and names it itself.
# (Tests found by gtest_discover_tests are not listed here; their binaries
# clear the display in their own main, test/support/main.cpp.)
function(trovik_tests_without_display)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      DISPLAY=unset: WAYLAND_DISPLAY=unset:)
  endforeach()
endfunction()
