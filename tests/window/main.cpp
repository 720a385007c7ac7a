#include <gtest/gtest.h>

#include <QApplication>

#include "TemporaryHome.h"

int main(int argc, char** argv) {
  // Before the QApplication: Qt and the libraries under it read the home folders when they start.
  const test_home::TemporaryHome home;
  // The window tests need no display; test discovery at build time runs this binary too.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
