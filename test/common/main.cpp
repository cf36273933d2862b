// The main of every gtest binary here: the display is cleared before any test
// runs, so that nothing a test calls can put a question to the person at the
// screen, whether ctest runs the binary or a person does.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
