// Sample windows framed the way the programs frame theirs, saved as
// screenshots for review (screenshots/ beside this test binary, or
// $RYN_SCREENSHOT_DIR). The checks are on state and on pixels our own
// pictures put in known places, never on text.
#include <gtest/gtest.h>

#include "FormRyn.h"
#include "FrameSkins.h"
#include "Skins.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

TImageButtonRyn* AddButton(TComponent* owner, TWinControl* parent, const String& name, const QImage& strip, int left, int top) {
  auto* b = new TImageButtonRyn(owner);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAutoSize(true);
  b->SetBounds(left, top, 0, 0);
  b->SetStateImage(SkinBitmap(strip).get());
  return b;
}

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const String& text, int left, int top, TColor colour, bool bold) {
  auto* l = new TLabel(owner);
  l->SetParent(parent);
  l->SetCaption(text);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(bold ? -15 : -12);
  l->Font()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
  l->Font()->SetColor(colour);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

}  // namespace

// The optics selection window of the stitcher, as its frame and buttons make it.
TEST(Demo, StitcherFrame) {
  TForm* form = ctest::NewForm("frmStitchingSelection", Bounds(120, 60, 640, 573));
  auto* frame = new TFormRyn(form);
  frame->SetName("frmStitchingSelectionRyn");
  frame->SetParent(form);
  frame->SetCaptionMarginRyn(2);
  frame->SetResizeableRyn(false);
  frame->SetMinimizeAppRyn(true);
  SkinFrameRyn(frame, true, false);
  frame->SetCaptionRyn("  Kelvora Stitcher - Optics Selection");

  auto* client = new TPanel(form);
  client->SetParent(frame);
  client->SetAlign(alClient);
  client->SetBevelOuter(bvNone);
  client->SetColor(8414790);
  auto* picture = new TImage(form);
  picture->SetParent(client);
  picture->SetBounds(0, 0, 180, 520);
  picture->Picture()->Assign(SkinBitmap(skins::illustration(skins::Illustration::OpticsSelection)).get());
  AddButton(form, client, "ButtonHelp", skins::picture("button/help"), client->Width() - 40, 6);
  const struct {
    const char* name;
    const char* strip;
    const char* heading;
    const char* examples;
  } optics[] = {
      {"ButtonOneRow", "optics/one-row", "Multi-shot Single-row", "Any lens, one row of shots"},
      {"ButtonFisheye", "optics/circular-fisheye", "Circular Fisheyes", "One, two or three shots"},
      {"ButtonNoHemisphericalFisheye", "optics/cropped-fisheye", "Semi-circular (cropped) Fisheye", "Cropped circle, one row"},
      {"ButtonRectangularFisheye", "optics/full-frame-fisheye", "Full-frame diagonal Fisheye && Ultra Wide-Angle", "Diagonal fisheyes"},
      {"ButtonOneShot", "optics/donut", "Single-shot 'Donuts'", "Mirror and annular optics"},
      {"ButtonCubic", "optics/cubic", "Cubic panorama faces", "Six square faces"},
  };
  for (int i = 0; i < 6; ++i) {
    const int top = 40 + i * 80;
    AddButton(form, client, optics[i].name, skins::picture(optics[i].strip), 196, top);
    AddLabel(form, client, optics[i].heading, 304, top + 20, clWhite, true);
    AddLabel(form, client, optics[i].examples, 304, top + 42, 13421772, false);
  }
  form->AfterConstruction();
  ASSERT_TRUE(ShowAndWait(form));

  EXPECT_EQ(form->Caption(), "  Kelvora Stitcher - Optics Selection");
  EXPECT_TRUE(frame->ButtonClose()->Width() > 0);
  EXPECT_TRUE(frame->ButtonMinimize()->Width() > 0);
  EXPECT_EQ(frame->ButtonMaximize()->Width(), 0);
  // The frame's own pictures lie where the frame puts them: the corners of
  // the header and of the bottom edge, exactly as drawn.
  const QImage shot = Grab(form);
  const QImage topLeft = skins::framePiece(skins::FrameStyle::Stitcher, 0);
  const QImage bottomRight = skins::framePiece(skins::FrameStyle::Stitcher, 6);
  EXPECT_EQ(shot.pixelColor(0, 0), topLeft.pixelColor(0, 0));
  EXPECT_EQ(shot.pixelColor(20, 30), topLeft.pixelColor(20, 30));
  EXPECT_EQ(shot.pixelColor(639, 572), bottomRight.pixelColor(bottomRight.width() - 1, bottomRight.height() - 1));
  Screenshot(form, "stitcher-frame");

  Hover(frame->ButtonClose());
  EXPECT_EQ(frame->ButtonClose()->GetState(), BSHighlight);
  Screenshot(form, "stitcher-frame-close-highlighted");
}
