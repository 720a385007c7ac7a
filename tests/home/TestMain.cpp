// The main of the test programs that need nothing else: GoogleTest inside a temporary home.
#include <gtest/gtest.h>

#include "TemporaryHome.h"

int main(int argc, char** argv) {
  const test_home::TemporaryHome home;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
