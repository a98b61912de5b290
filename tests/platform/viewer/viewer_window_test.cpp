// The viewer drawing into a real widget on the offscreen platform.
#include "viewer/panoRyn.h"
#include "viewer/viewer.h"

#include "position_panorama.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Widens an angle of v degrees by scaling the tangent of its half by 640/480; for example, H(90) =
// 2·atan(tan 45° · 4/3) = 2·atan(1.333) ≈ 106.26.
constexpr double kPi = 3.14159265358979323846;
float H(double v) {
  return static_cast<float>(2 * std::atan(std::tan(v / 2 * kPi / 180) * 640 / 480) * 180 / kPi);
}

// Builds a viewer over pic's BGR pixels that draws into window; every E* and set* call below takes
// the returned handle, and each test frees it with delete_ImmersivePanoramaViewer.
void* createOn(QWidget* window, const vtest::BgrPicture& pic) {
  unsigned char block[256];
  return new_ImmersivePanoramaViewer(0, 0, pic.height, pic.width, 0, 360, 180, 0, H(90), H(5), H(110), H(1),
                                     pic.bgr.data(), 1, window, block);
}

// Turning is driven by events, so a held drag or key only advances while this loop runs; each pass
// handles at most 5 ms of events.
void runEventsFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Reads the middle pixel of what the widget actually shows; for 321 x 241 that is (160, 120).
std::uint32_t centreOf(QWidget& w) {
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  return shot.pixel(shot.width() / 2, shot.height() / 2);
}

TEST(ViewerWindow, DrawsTheViewIntoItsControlAndTurnsWhileDragged) {
  QWidget control;
  control.resize(321, 241);
  control.show();
  const auto pic = vtest::positionPanorama(1024, 512, vtest::Axis::Column);
  void* handle = createOn(&control, pic);
  ASSERT_NE(handle, nullptr);
  setFrameRate(handle, 40);

  // What the control shows is the pure render of the camera's view.
  panoryn::Viewer* v = panoryn::asViewer(handle);
  const std::uint32_t before = centreOf(control);
  std::vector<std::uint32_t> expected(321 * 241);
  // Renders the same view with a row stride of 321, so the centre sits at index 120 · 321 + 160.
  panoryn::renderView(v->panorama(), v->camera().view(), expected.data(), 321);
  EXPECT_EQ(before, expected[120 * 321 + 160]);
  // At the starting yaw of zero, the middle of the control shows the middle of the 1024-column
  // picture.
  EXPECT_NEAR(vtest::decodePosition(before, 1024), 511.5, 0.75);

  // A drag to the right keeps turning the view right until released.
  EOnMouseDown(handle, 1, 160, 120);
  // The pointer stays still at the right edge; the turning comes from the button being held, not
  // from further moves.
  EOnMouseMove(handle, 320, 120);
  runEventsFor(200);
  EOnMouseUp(handle, 1, 320, 120);
  const double yaw = v->camera().yaw();
  EXPECT_GT(yaw, 6);
  runEventsFor(100);
  // After release the yaw stays exactly where it was, with no coasting.
  EXPECT_EQ(v->camera().yaw(), yaw);
  const double column = vtest::decodePosition(centreOf(control), 1024);
  // The centre column moves 1024 / 360 pixels for each degree of yaw; a yaw of 9 gives about 511.5
  // + 25.6.
  EXPECT_NEAR(column, 511.5 + yaw * 1024 / 360, 1.0);

  delete_ImmersivePanoramaViewer(handle);
  // Deleting the viewer also removes the drawing child it added to the control.
  EXPECT_TRUE(control.findChildren<QWidget*>().isEmpty());
}

TEST(ViewerWindow, LeavesTheMouseToTheControl) {
  QWidget control;
  control.resize(200, 150);
  control.show();
  const auto pic = vtest::positionPanorama(512, 256, vtest::Axis::Column);
  void* handle = createOn(&control, pic);
  ASSERT_EQ(control.findChildren<QWidget*>().size(), 1);
  // The drawing child covers the control yet is not where the mouse goes.
  EXPECT_EQ(control.childAt(100, 75), nullptr);
  // It follows the control's size.
  control.resize(300, 100);
  // The drawing child is resized together with the control.
  EXPECT_EQ(control.findChildren<QWidget*>().front()->size(), QSize(300, 100));
  delete_ImmersivePanoramaViewer(handle);
}

TEST(ViewerWindow, LosingTheFocusStopsHeldKeys) {
  QWidget control;
  control.resize(200, 150);
  control.show();
  const auto pic = vtest::positionPanorama(512, 256, vtest::Axis::Column);
  void* handle = createOn(&control, pic);
  EOnKeyDown(handle, panoryn::kKeyRight);
  EXPECT_TRUE(panoryn::asViewer(handle)->camera().moving());
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(&control, &out);
  // A focus-out sent to the control clears the key that was held, without any key-up.
  EXPECT_FALSE(panoryn::asViewer(handle)->camera().moving());
  delete_ImmersivePanoramaViewer(handle);
}

TEST(ViewerWindow, OutlivingItsControlIsSafe) {
  QPointer<QWidget> control = new QWidget;
  control->resize(100, 80);
  control->show();
  const auto pic = vtest::positionPanorama(512, 256, vtest::Axis::Column);
  void* handle = createOn(control, pic);
  EOnMouseDown(handle, 1, 50, 40);
  EOnMouseMove(handle, 90, 40);
  // The control is deleted mid-drag; the event run and the viewer's deletion afterwards must still
  // finish.
  delete control.data();
  runEventsFor(60);
  delete_ImmersivePanoramaViewer(handle);
  EXPECT_TRUE(control.isNull());
}

}  // namespace

int main(int argc, char** argv) {
  // The QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
