// main of the OpenGL tests: a real X server (Xvfb) through the xcb platform,
// since OpenGL does not run on the offscreen one. The views choose their
// context's format themselves.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "support/Harness.h"

// The exit code that tells CTest the tests were skipped.
constexpr int kSkipped = 77;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "OpenGL tests need an X display; run them under xvfb-run. Skipped.\n");
    return kSkipped;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  TToolkitApplication app(argc, argv);
  Application->Initialize(argc, argv);
  vcltest::Install();
  return RUN_ALL_TESTS();
}
