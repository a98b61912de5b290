// main of the OpenGL tests: a real X server (Xvfb) through the xcb platform,
// since GL widgets do not run on the offscreen one. Contexts ask for a
// compatibility profile with depth 24 and stencil 8.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSurfaceFormat>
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
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  QSurfaceFormat::setDefaultFormat(format);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  Application->Initialize(argc, argv);
  vcltest::Install();
  return RUN_ALL_TESTS();
}
