// What the skinned windows ask of the standard controls: their colours on dark
// frames, and transparent panels that still hear the mouse.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>

#include "shown_form.h"

using namespace vcltest;

namespace {

bool Near(TColor a, TColor b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

}  // namespace

TEST(StandardControls, ComboBoxShowsItsColourAndCheckBoxItsFontColour) {
  TForm* f = ShownForm();
  f->SetColor(TColor(9269842));
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    auto* combo = Place<TComboBox>(f, style == csDropDown ? "ComboBoxEdit" : "ComboBoxFormat", Bounds(10, 10 + 40 * style, 120, 24));
    combo->SetStyle(style);
    combo->SetColor(TColor(14471104));
    const TColor inside = QColorToColor(Grab(combo).pixelColor(6, 12));
    EXPECT_TRUE(Near(inside, TColor(14471104), 24)) << std::hex << inside << " style " << style;
  }

  auto* box = Place<TCheckBox>(f, "CBTip", Bounds(10, 100, 200, 20));
  box->SetCaption("Don't show this window again");
  box->Font()->SetColor(clWhite);
  EXPECT_EQ(QColorToColor(WidgetOf(box)->palette().color(QPalette::WindowText)), clWhite);
  // A font taken from the parent brings its colour along.
  box->SetParentFont(true);
  f->Font()->SetColor(TColor(14540253));
  EXPECT_EQ(QColorToColor(WidgetOf(box)->palette().color(QPalette::WindowText)), TColor(14540253));
}

TEST(TransparentPanel, CaptionOverFramePicturesStillHearsTheMouse) {
  TForm* f = ShownForm(400, 300);
  TPanel* header = Place<TPanel>(f, "PanelHeader", Bounds(0, 0, 400, 35));
  header->SetBevelOuter(bvNone);
  auto* picture = Place<TImage>(header, "ImageNorthCenterRyn", Bounds(0, 0, 400, 35));
  picture->SetStretch(true);
  picture->Picture()->Bitmap()->SetSize(4, 4);
  picture->Picture()->Bitmap()->Canvas()->Brush()->SetColor(clMaroon);
  picture->Picture()->Bitmap()->Canvas()->FillRect(Rect(0, 0, 4, 4));
  TPanel* inner = Place<TPanel>(header, "PanelHeaderInner", Bounds(4, 4, 392, 31));
  inner->SetBevelOuter(bvNone);
  inner->SetTransparent(true);
  auto* caption = Place<TLabel>(inner, "LabelCaption", Bounds(0, 8, 100, 17));
  caption->SetTransparent(true);
  caption->SetCaption("Kelvora Window Caption");

  EXPECT_EQ(QColorToColor(Grab(f).pixelColor(300, 20)), clMaroon);  // the picture shows through

  // The caption drag: a press remembers where, each move with the button held
  // moves the form by the distance from there.
  TPoint pressedAt;
  auto down = [&](TObject*, TMouseButton, TShiftState, int x, int y) { pressedAt = {x, y}; };
  auto move = [&](TObject*, TShiftState shift, int x, int y) {
    if (shift.Contains(ssLeft)) f->SetBounds(f->Left() + x - pressedAt.X, f->Top() + y - pressedAt.Y, f->Width(), f->Height());
  };
  for (TControl* c : std::vector<TControl*>{inner, caption}) {
    c->OnMouseDown = down;
    c->OnMouseMove = move;
  }
  const TPoint start{f->Left(), f->Top()};
  Press(inner, Point(250, 10));
  EXPECT_EQ(pressedAt, Point(250, 10));
  MoveTo(inner, Point(280, 30));
  Release(inner, Point(250, 10));  // the pointer stays where it was as the window follows
  EXPECT_EQ(TPoint(f->Left(), f->Top()), TPoint(start.X + 30, start.Y + 20));

  Press(caption, Point(5, 5));
  MoveTo(caption, Point(1, 2));
  Release(caption, Point(5, 5));
  EXPECT_EQ(TPoint(f->Left(), f->Top()), TPoint(start.X + 26, start.Y + 17));
}

// Windows are laid out for Arial's widths: a font named Arial is drawn with
// the metric-compatible face where Arial itself is not installed, not with
// whatever wider face the system would fall back to.
TEST(StandardControls, ArialIsDrawnWithAFaceOfArialsWidths) {
  if (QFontDatabase::hasFamily("Arial")) GTEST_SKIP() << "Arial itself is installed";
  if (!QFontDatabase::hasFamily("Liberation Sans")) GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
  TForm* f = ShownForm();
  auto* label = Place<TLabel>(f, "LabelArial", Bounds(10, 10, 200, 20));
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-11);
  label->SetCaption("Round coffee table");
  EXPECT_EQ(QFontInfo(WidgetOf(label)->font()).family(), "Liberation Sans");
}
