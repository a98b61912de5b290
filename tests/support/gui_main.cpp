// main of the window tests: Qt's offscreen platform with a 1280x1024 screen.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/Harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vcltest::UseOffscreenScreen();
  TToolkitApplication app(argc, argv);
  Application->Initialize(argc, argv);
  vcltest::Install();
  return RUN_ALL_TESTS();
}
