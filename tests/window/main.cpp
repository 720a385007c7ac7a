#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // The window tests need no display; test discovery at build time runs this binary too.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
