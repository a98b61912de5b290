// The window harness as the editor's tests use it, and the small pictures
// they build controls from.
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/Harness.h"
#include "vcl/Vcl.h"

namespace rtest {

// A bitmap of one colour.
inline std::unique_ptr<TBitmap> Solid(int width, int height, TColor colour) {
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(Bounds(0, 0, width, height));
  return b;
}

// A borderless form owned by the application, not yet shown.
inline TForm* NewForm(const String& name, TRect bounds) {
  auto* f = new TForm(Application);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetBoundsRect(bounds);
  return f;
}

// A label whose caption, drawn in the face it is given (after the class
// library's face mapping), runs past its own box or past an edge of a
// control that holds it: the part beyond is cut off on screen.
struct CutCaption {
  std::string name, caption;
  int textWidth, room;
};

// Every visible one-line label in `root` and below, and the width its
// caption takes beside the room it is given.
inline void FindCutCaptions(TWinControl* root, std::vector<CutCaption>& cut) {
  TBitmap measure(1, 1, pf24bit);
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (!c->Visible()) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) FindCutCaptions(w, cut);
    auto* l = dynamic_cast<TLabel*>(c);
    if (!l || l->WordWrap() || l->DisplayText().empty()) continue;
    measure.Canvas()->Font()->Assign(l->Font());
    const int text = measure.Canvas()->TextWidth(l->DisplayText());
    // Where the text starts and ends in the label, then the label in each holder.
    int left = l->Alignment() == taCenter ? (l->Width() - text) / 2
               : l->Alignment() == taRightJustify ? l->Width() - text : 0;
    int right = left + text;
    int room = std::min(right, l->Width()) - std::max(left, 0);
    int x = l->Left();
    for (TWinControl* holder = l->Parent(); holder; holder = holder->Parent()) {
      room = std::min(room, std::min(x + right, holder->ClientWidth()) - std::max(x + left, 0));
      if (!holder->Parent()) break;
      x += holder->Left();
      if (dynamic_cast<TForm*>(holder)) break;
    }
    if (room < text) cut.push_back({l->Name(), l->DisplayText(), text, room});
  }
}

inline std::vector<CutCaption> CutCaptions(TWinControl* root) {
  std::vector<CutCaption> cut;
  FindCutCaptions(root, cut);
  return cut;
}

inline std::ostream& operator<<(std::ostream& out, const CutCaption& c) {
  return out << c.name << " \"" << c.caption << "\": " << c.textWidth << " px in " << c.room;
}

}  // namespace rtest
