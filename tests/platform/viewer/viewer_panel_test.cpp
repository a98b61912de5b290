// The viewer drawing into a panel of a form, steered by the mouse and keys
// the panel's events pass on, as the preview windows wire it.
#include "viewer/panoRyn.h"
#include "viewer/viewer.h"

#include "position_panorama.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "support/Harness.h"
#include "vcl/Vcl.h"

using namespace vcltest;

namespace {

constexpr double kPi = 3.14159265358979323846;
float H(double v) {
  return static_cast<float>(2 * std::atan(std::tan(v / 2 * kPi / 180) * 640 / 480) * 180 / kPi);
}

// A preview form: a back panel, a black outer panel and the inner panel the
// viewer draws into, each filling its parent.
struct Preview {
  TForm* form = nullptr;
  TPanel* inner = nullptr;
  void* viewer = nullptr;
  std::vector<String> calls;

  Preview() {
    Application->CreateForm(form);
    form->SetName("frmPreview");
    form->SetBorderStyle(bsNone);
    form->SetBounds(200, 100, 412, 341);
    auto* back = new TPanel(form);
    back->SetName("PanelBack");
    back->SetColor(TColor(8414790));
    back->SetParent(form);
    back->SetAlign(alClient);
    auto* outer = new TPanel(form);
    outer->SetBevelOuter(bvNone);
    outer->SetColor(clBlack);
    outer->SetParent(back);
    outer->SetAlign(alClient);
    inner = new TPanel(form);
    inner->SetName("PanelViewer");
    inner->SetBevelOuter(bvNone);
    inner->SetParentColor(true);
    inner->SetCaption("");
    inner->SetParent(outer);
    inner->SetAlign(alClient);
    inner->SetCursor(crSizeAll);
    EXPECT_TRUE(ShowAndWait(form));
  }

  void Open(const vtest::BgrPicture& pic) {
    unsigned char block[256];
    viewer = new_ImmersivePanoramaViewer(0, 0, pic.height, pic.width, 0, 360, 180, 0, H(90), H(5), H(110), H(1),
                                         pic.bgr.data(), 1, WidgetOf(inner), block);
    ASSERT_NE(viewer, nullptr);
    setFrameRate(viewer, 40);
    setMaxDegreesPerFrameInDragH(viewer, 6.0f);
    setMaxDegreesPerFrameInDragV(viewer, 6.0f);
    setDegreesPerFrameInPlayH(viewer, 0.2f);
    setDegreesPerFrameInPlayV(viewer, 0.2f);
    inner->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
      inner->SetFocus();
      if (button == mbLeft) EOnMouseDown(viewer, 1, x, y);
    };
    inner->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { EOnMouseMove(viewer, x, y); };
    inner->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
      if (button == mbLeft) EOnMouseUp(viewer, 1, x, y);
    };
    inner->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { EOnKeyDown(viewer, key); };
    inner->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { EOnKeyUp(viewer, key); };
  }

  panoryn::Viewer* View() const { return panoryn::asViewer(viewer); }

  // The middle pixel of the panel as shown, and what the pure render of the
  // camera's view puts there (ask after showing: drawing sets the view's size).
  std::uint32_t ShownCentre() const {
    const QImage shot = Grab(inner).convertToFormat(QImage::Format_RGB32);
    return shot.pixel(shot.width() / 2, shot.height() / 2);
  }
  std::uint32_t RenderedCentre() const {
    const panoryn::ViewSpec v = View()->camera().view();
    EXPECT_EQ(v.width, inner->Width());
    EXPECT_EQ(v.height, inner->Height());
    std::vector<std::uint32_t> frame(static_cast<size_t>(v.width) * v.height);
    panoryn::renderView(View()->panorama(), v, frame.data(), v.width);
    return frame[static_cast<size_t>(v.height / 2) * v.width + v.width / 2];
  }
};

TEST(ViewerPanel, DrawsIntoTheFormsPanelAndTurnsWithTheMouseAndKeysItPassesOn) {
  Preview p;
  EXPECT_NE(isD3DAvailable(WidgetOf(p.inner)), 0);
  const auto pic = vtest::positionPanorama(1024, 512, vtest::Axis::Column);
  p.Open(pic);
  std::uint32_t shown = p.ShownCentre();
  EXPECT_EQ(shown, p.RenderedCentre());
  EXPECT_NEAR(vtest::decodePosition(shown, 1024), 511.5, 0.75);

  // The drawing lets the panel keep its cursor and its mouse.
  const QPoint middle(p.inner->Width() / 2, p.inner->Height() / 2);
  EXPECT_EQ(WidgetOf(p.inner)->childAt(middle), nullptr);
  EXPECT_EQ(WidgetOf(p.inner)->cursor().shape(), Qt::SizeAllCursor);

  // A left drag turns the view while the button is held, and no further.
  const TPoint centre{middle.x(), middle.y()};
  Press(p.inner, centre);
  MoveTo(p.inner, {centre.X + 150, centre.Y});
  Pump(250);
  Release(p.inner, {centre.X + 150, centre.Y});
  const double yaw = p.View()->camera().yaw();
  EXPECT_GT(yaw, 6);
  Pump(100);
  EXPECT_EQ(p.View()->camera().yaw(), yaw);
  shown = p.ShownCentre();
  EXPECT_EQ(shown, p.RenderedCentre());
  EXPECT_NEAR(vtest::decodePosition(shown, 1024), 511.5 + yaw * 1024 / 360, 1.0);

  // The press gave the panel the keys: Left turns back while it is held.
  EXPECT_TRUE(p.inner->Focused());
  QTest::keyPress(WidgetOf(p.inner), Qt::Key_Left);
  Pump(150);
  QTest::keyRelease(WidgetOf(p.inner), Qt::Key_Left);
  const double turned = p.View()->camera().yaw();
  EXPECT_LT(turned, yaw);
  Pump(100);
  EXPECT_EQ(p.View()->camera().yaw(), turned);

  // The form grows, the panels follow, and so does the picture.
  p.form->SetBounds(150, 80, 640, 500);
  Pump(50);
  EXPECT_EQ(Grab(p.inner).size(), QSize(638, 498));  // inside the back panel's bevel
  shown = p.ShownCentre();
  EXPECT_EQ(shown, p.RenderedCentre());

  delete_ImmersivePanoramaViewer(p.viewer);
  EXPECT_TRUE(WidgetOf(p.inner)->findChildren<QWidget*>().isEmpty());
}

TEST(ViewerPanel, ClosingTheFormFirstLeavesTheViewerSafeToDelete) {
  auto* p = new Preview;
  const auto pic = vtest::positionPanorama(512, 256, vtest::Axis::Column);
  p->Open(pic);
  void* viewer = p->viewer;
  Press(p->inner);
  MoveTo(p->inner, Point(10, 10));
  Application->Reset();  // deletes the form and its panels mid-drag
  Pump(60);
  delete_ImmersivePanoramaViewer(viewer);
  delete p;
}

}  // namespace
