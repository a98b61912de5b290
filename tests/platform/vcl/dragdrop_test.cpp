// Dragging a thumbnail between the controls of a strip: item panels holding a
// picture over its selection frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include "shown_form.h"

using namespace vcltest;

namespace {

using Strings = std::vector<String>;

struct Thumb {
  TPanel* item;
  TImage* image;
  TShape* frame;
};

Thumb MakeThumb(TWinControl* strip, const String& name, int left) {
  Thumb t;
  t.item = Place<TPanel>(strip, "Item" + name, Bounds(left, 0, 60, 50));
  t.item->SetBevelOuter(bvNone);
  t.frame = Place<TShape>(t.item, "Frame" + name, Bounds(4, 0, 52, 44));
  t.frame->Brush()->SetStyle(bsClear);
  t.image = Place<TImage>(t.item, "Image" + name, Bounds(6, 2, 48, 40));
  t.image->Picture()->Bitmap()->SetSize(48, 40);
  return t;
}

String Name(TObject* o) {
  auto* c = dynamic_cast<TComponent*>(o);
  return c ? c->Name() : "null";
}

Qt::CursorShape DragCursorShape() {
  const QCursor* c = QApplication::overrideCursor();
  return c ? c->shape() : Qt::ArrowCursor;
}

// A strip of three thumbnails; the first starts a drag once the pointer has
// moved 10 pixels across with the button held on its picture, and the other
// two accept it on any of their controls.
struct Strip {
  TForm* form;
  Thumb a, b, c;
  TPanel* plain;
  Strings log;
  bool pressed = false;
  int pressX = 0;

  Strip() {
    form = ShownForm();
    TPanel* strip = Place<TPanel>(form, "Strip", Bounds(10, 10, 300, 50));
    a = MakeThumb(strip, "A", 0);
    b = MakeThumb(strip, "B", 58);
    c = MakeThumb(strip, "C", 116);
    plain = Place<TPanel>(form, "Plain", Bounds(10, 100, 100, 50));
    a.image->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
      pressed = true;
      pressX = x;
    };
    a.image->OnMouseMove = [this](TObject*, TShiftState, int x, int) {
      if (pressed && std::abs(x - pressX) >= 10) {
        pressed = false;
        a.item->BeginDrag(true);
      }
    };
    a.image->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    a.item->OnEndDrag = [this](TObject*, TObject* target, int x, int y) {
      log.push_back("end:" + Name(target) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    for (TControl* t : std::vector<TControl*>{b.item, b.image, b.frame, c.item, c.image, c.frame}) {
      t->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
        static const char* const states[] = {"enter", "leave", "move"};
        String entry = String(states[state]) + ":" + Name(sender);
        // Appended: "@" + a temporary string makes GCC 12 at -O3 report a
        // false overlap (GCC bug 105651).
        if (state != dsDragLeave) (((entry += '@') += std::to_string(x)) += ',') += std::to_string(y);
        log.push_back(entry);
        accept = source == a.item;
      };
      t->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
        log.push_back("drop:" + Name(sender) + "<" + Name(source) + "@" + std::to_string(x) + "," + std::to_string(y));
      };
    }
  }

  void StartDrag() {
    Press(a.image, Point(10, 10));
    MoveTo(a.image, Point(16, 30));  // 6 across: not yet
    EXPECT_FALSE(a.item->Dragging());
    MoveTo(a.image, Point(20, 10));
    EXPECT_TRUE(a.item->Dragging());
  }
};

}  // namespace

TEST(DragDrop, ThumbnailDraggedOntoAnotherDropsOnTheControlUnderThePointer) {
  Strip s;
  s.StartDrag();
  // Over its own picture, which takes no drags.
  EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor);
  MoveTo(s.b.image, Point(5, 5));
  MoveTo(s.b.image, Point(8, 5));
  EXPECT_EQ(DragCursorShape(), Qt::DragCopyCursor);
  // What an auto-scroll timer reads while the drag lasts.
  EXPECT_EQ(Mouse->CursorPos(), s.b.image->ClientToScreen(Point(8, 5)));
  MoveTo(s.c.frame, Point(1, 1));  // the frame's rim, outside the picture
  Release(s.c.frame, Point(1, 1));
  EXPECT_EQ(s.log, (Strings{"enter:ImageB@5,5", "move:ImageB@8,5", "leave:ImageB", "enter:FrameC@1,1",
                            "drop:FrameC<ItemA@1,1", "end:FrameC@1,1"}));
  EXPECT_FALSE(s.a.item->Dragging());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The mouse is the controls' own again.
  s.log.clear();
  Click(s.a.image, Point(3, 3));
  EXPECT_EQ(s.log, (Strings{"up"}));
}

TEST(DragDrop, RefusedCancelledOrVanishedTargetsEndTheDragWithoutADrop) {
  struct Case {
    const char* name;
    std::function<void(Strip&)> finish;
    Strings log;
  } cases[] = {
      {"refused",
       [](Strip& s) {
         s.c.image->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = false; };
         MoveTo(s.c.image, Point(5, 5));
         EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor);
         Release(s.c.image, Point(5, 5));
       },
       {"end:null@127,7"}},
      {"no handler",
       [](Strip& s) {
         MoveTo(s.plain, Point(5, 5));
         Release(s.plain, Point(5, 5));
       },
       {"end:null@5,95"}},
      {"escape",
       [](Strip& s) {
         MoveTo(s.b.image, Point(5, 5));
         Key(s.form, VK_ESCAPE);
         // The button is let go after the drag: an ordinary release.
         Release(s.b.image, Point(5, 5));
       },
       {"enter:ImageB@5,5", "leave:ImageB", "end:null@69,7", "up"}},
      {"target deleted",
       [](Strip& s) {
         MoveTo(s.b.image, Point(5, 5));
         delete s.b.image;
         Release(s.b.item, Point(11, 7));
       },
       {"enter:ImageB@5,5", "end:null@69,7"}},
  };
  // Without a target the end is told in the source's coordinates.
  for (const Case& c : cases) {
    Strip s;
    s.StartDrag();
    c.finish(s);
    EXPECT_EQ(s.log, c.log) << c.name;
    EXPECT_FALSE(s.a.item->Dragging()) << c.name;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
    Application->Reset();
  }
}

TEST(DragDrop, DelayedDragWaitsForTheThresholdAndAClickStaysAClick) {
  Strip s;
  s.a.item->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { s.a.item->BeginDrag(false); };
  s.a.item->OnClick = [&](TObject*) { s.log.push_back("click"); };
  Click(s.a.item, Point(2, 25));
  EXPECT_EQ(s.log, (Strings{"click"}));
  EXPECT_FALSE(s.a.item->Dragging());

  s.log.clear();
  Press(s.a.item, Point(2, 25));
  MoveTo(s.a.item, Point(5, 27));  // within the default 5 pixels
  EXPECT_TRUE(s.a.item->Dragging());
  EXPECT_TRUE(s.log.empty());
  MoveTo(s.b.item, Point(2, 25));  // the margin of B, beside its picture
  Release(s.b.item, Point(2, 25));
  EXPECT_EQ(s.log, (Strings{"enter:ItemB@2,25", "drop:ItemB<ItemA@2,25", "end:ItemB@2,25"}));
}
