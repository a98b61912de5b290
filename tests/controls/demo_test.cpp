// Sample windows framed the way the programs frame theirs, saved as
// screenshots for review (screenshots/ beside this test binary, or
// $RYN_SCREENSHOT_DIR). The checks are on state and on pixels our own
// pictures put in known places, never on text.
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/KeyPanel.h"
#include "controls/SkinnedFormRyn.h"
#include "skins/Skins.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

TImageButtonRyn* AddButton(TComponent* owner, TWinControl* parent, const String& name, std::unique_ptr<TBitmap> strip, int left, int top) {
  auto* b = Make<TImageButtonRyn>(owner, parent, name, left, top, 0, 0);
  b->SetAutoSize(true);
  b->SetStateImage(strip.get());
  return b;
}

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const String& text, int left, int top, TColor colour, bool bold) {
  auto* l = new TLabel(owner);
  l->SetParent(parent);
  l->SetCaption(text);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(bold ? -14 : -12);
  l->Font()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
  l->Font()->SetColor(colour);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

// The part of the desktop around a form, put together the way a screen shows
// it: the form, then the boxes the frames draw over every window.
QImage DesktopAround(TForm* form, int margin) {
  const QRect area = QRect(form->Left(), form->Top(), form->Width(), form->Height()).adjusted(-margin, -margin, margin, margin);
  QImage desktop(area.size(), QImage::Format_RGB32);
  desktop.fill(QColor(38, 48, 58));
  QPainter p(&desktop);
  p.drawImage(QPoint(form->Left(), form->Top()) - area.topLeft(), Grab(form));
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && (w->windowFlags() & Qt::WindowTransparentForInput)) p.drawPixmap(w->pos() - area.topLeft(), w->grab());
  }
  return desktop;
}

}  // namespace

// The optics selection window of the stitcher, as its frame and buttons make it.
TEST(Demo, StitcherFrame) {
  auto* form = new TSkinnedFormRyn(Application, "frmStitchingSelection", "  Kelvora Stitcher - Optics Selection",
                                   Bounds(120, 60, 640, 573), sfMinimize | sfMinimizeApp);
  TFormRyn* frame = form->Frame();
  TPanel* client = form->Client();
  EXPECT_EQ(frame->Name(), "frmStitchingSelectionRyn");
  EXPECT_EQ(client->Color(), 8414790);
  auto* picture = Place(new TImage(form), client, 0, 0, 180, 520);
  picture->Picture()->Assign(skins::illustration(skins::Illustration::OpticsSelection).get());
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
      {"ButtonRectangularFisheye", "optics/full-frame-fisheye", "Full-frame Fisheye && Wide-Angle", "Diagonal fisheyes and wide lenses"},
      {"ButtonOneShot", "optics/donut", "Single-shot 'Donuts'", "Mirror and annular optics"},
      {"ButtonCubic", "optics/cubic", "Cubic panorama faces", "Six square faces"},
  };
  for (int i = 0; i < 6; ++i) {
    const int top = 40 + i * 80;
    AddButton(form, client, optics[i].name, skins::picture(optics[i].strip), 196, top);
    AddLabel(form, client, optics[i].heading, 300, top + 20, clWhite, true);
    AddLabel(form, client, optics[i].examples, 300, top + 42, 13421772, false);
  }
  form->AfterConstruction();
  ASSERT_TRUE(ShowAndWait(form));

  EXPECT_EQ(form->Caption(), "  Kelvora Stitcher - Optics Selection");
  EXPECT_TRUE(frame->ButtonClose()->Width() > 0);
  EXPECT_TRUE(frame->ButtonMinimize()->Width() > 0);
  EXPECT_EQ(frame->ButtonMaximize()->Width(), 0);
  // The frame's own pictures lie where the frame puts them: the corners of
  // the header and of the bottom edge, exactly as drawn.
  const auto shot = GrabBitmap(form);
  const auto topLeft = skins::framePiece(skins::FrameStyle::Stitcher, 0);
  const auto bottomRight = skins::framePiece(skins::FrameStyle::Stitcher, 6);
  EXPECT_EQ(shot->Canvas()->Pixels(0, 0), topLeft->Canvas()->Pixels(0, 0));
  EXPECT_EQ(shot->Canvas()->Pixels(20, 30), topLeft->Canvas()->Pixels(20, 30));
  EXPECT_EQ(shot->Canvas()->Pixels(639, 572), bottomRight->Canvas()->Pixels(bottomRight->Width() - 1, bottomRight->Height() - 1));
  Screenshot(form, "stitcher-frame");

  Hover(frame->ButtonClose());
  EXPECT_EQ(frame->ButtonClose()->GetState(), BSHighlight);
  Screenshot(form, "stitcher-frame-close-highlighted");
}

// The floor plan editor's main window, as its frame and tool buttons make it,
// then the same window while its caption is dragged and once maximized.
TEST(Demo, EditorFrame) {
  auto* form = new TSkinnedFormRyn2(Application, "frmMainForm", "roomsmith - Untitled", Bounds(140, 90, 800, 550),
                                    sfMinimize | sfMaximize | sfMinimizeApp);
  TFormRyn2* frame = form->Frame();
  frame->SetMinWidthRyn(800);
  frame->SetMinHeightRyn(550);

  const TColor toolBack = RGB(236, 240, 245);
  auto* tools = Place(new TPanel(form), form->Client(), alTop, 56);
  tools->SetBevelOuter(bvNone);
  tools->SetColor(toolBack);
  const struct {
    const char* name;
    skins::Glyph glyph;
  } buttons[] = {{"ButtonOpen", skins::Glyph::OpenFile}, {"ButtonSave", skins::Glyph::Save},
                 {"ButtonSketch", skins::Glyph::Edit},   {"ButtonDecorate", skins::Glyph::AdjustColors},
                 {"ButtonView3D", skins::Glyph::Preview}, {"ButtonZoomIn", skins::Glyph::ZoomIn},
                 {"ButtonZoomOut", skins::Glyph::ZoomOut}, {"ButtonHelp", skins::Glyph::Help}};
  std::vector<TImageButtonRyn*> made;
  for (int i = 0; i < 8; ++i)
    made.push_back(AddButton(form, tools, buttons[i].name, skins::buttonStrip(buttons[i].glyph, {44, 44}, toolBack), 8 + i * 50 + (i >= 2 ? 16 : 0) + (i >= 5 ? 16 : 0), 6));
  made[2]->SetState(BSSelected);  // the sketch mode is on
  made[1]->SetState(BSDisabled);  // nothing to save yet

  auto* work = Place(new TKeyPanel(form), form->Client(), alClient);
  work->SetName("WorkingArea");
  work->SetBevelOuter(bvLowered);
  work->SetColor(RGB(250, 251, 253));
  AddLabel(form, work, "Click to place the first corner of a wall", 16, 12, RGB(90, 102, 116), false);

  form->AfterConstruction();
  ASSERT_TRUE(ShowAndWait(form));
  EXPECT_EQ(form->Caption(), "roomsmith - Untitled");
  const auto shot = GrabBitmap(form);
  const auto topRight = skins::framePiece(skins::FrameStyle::Editor, 2);
  const auto bottomLeft = skins::framePiece(skins::FrameStyle::Editor, 8);
  EXPECT_EQ(shot->Canvas()->Pixels(799, 0), topRight->Canvas()->Pixels(topRight->Width() - 1, 0));
  EXPECT_EQ(shot->Canvas()->Pixels(0, 549), bottomLeft->Canvas()->Pixels(0, bottomLeft->Height() - 1));
  Screenshot(form, "editor-frame");

  // Halfway through a caption drag: the window waits under the box.
  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {400, 20});
  Press(inner, {400, 20});
  MoveTo(inner, {460, 60});
  ASSERT_EQ(ctest::DesktopBoxes().size(), 1u);
  SaveScreenshot(DesktopAround(form, 80), "editor-frame-caption-drag");
  Release(inner, {460, 60});
  EXPECT_EQ(form->BoundsRect(), Bounds(200, 130, 800, 550));

  Click(frame->ButtonMaximize());
  EXPECT_EQ(form->BoundsRect(), Screen->WorkAreaRect());
  Screenshot(form, "editor-frame-maximized");
}
