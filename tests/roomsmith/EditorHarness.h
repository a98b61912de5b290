// The window harness as the editor's tests use it, and the small pictures
// they build controls from.
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ImageButtonRyn.h"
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

// Where a label's caption is drawn, in the label's own coordinates, in the
// face it is given (after the class library's face mapping): it may run
// past the label's box. A word-wrapped caption breaks between words where
// the next word would pass the label's right edge.
inline TRect CaptionBox(const TLabel* l) {
  TBitmap measure(1, 1, pf24bit);
  measure.Canvas()->Font()->Assign(const_cast<TLabel*>(l)->Font());
  TCanvas* c = measure.Canvas();
  const std::string text = l->DisplayText();
  int width = c->TextWidth(text), lines = 1;
  if (l->WordWrap()) {
    std::istringstream words(text);
    std::string word, line;
    width = 0;
    lines = 0;
    const auto close = [&] {
      if (line.empty()) return;
      width = std::max(width, c->TextWidth(line));
      ++lines;
      line.clear();
    };
    while (words >> word) {
      if (!line.empty() && c->TextWidth(line + " " + word) > l->Width()) close();
      line = line.empty() ? word : line + " " + word;
    }
    close();
    lines = std::max(lines, 1);
  }
  const int height = std::min(lines * c->TextHeight("Ag"), std::max(l->Height(), 1));
  const int left = l->Alignment() == taCenter ? (l->Width() - width) / 2
                   : l->Alignment() == taRightJustify ? l->Width() - width : 0;
  const int top = l->Layout() == tlCenter ? (l->Height() - height) / 2 : l->Layout() == tlBottom ? l->Height() - height : 0;
  return {left, top, left + width, top + height};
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
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (!c->Visible()) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) FindCutCaptions(w, cut);
    auto* l = dynamic_cast<TLabel*>(c);
    if (!l || l->WordWrap() || l->DisplayText().empty()) continue;
    const TRect box = CaptionBox(l);
    const int text = box.Right - box.Left;
    // Where the text starts and ends in the label, then the label in each holder.
    const int left = box.Left, right = box.Right;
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

// What a window shows that the user cannot see whole: a control (a
// button, a swatch, an edit, a picture, a label's text) reaching past a
// control that holds it or past the window's edge, or two controls drawn
// over each other. A control that fills its holder (a background: a
// track under its slider, a page of controls) and a picture lying in a
// button that frames it are drawn so on purpose.
// The part of a control that is drawn, in its parent's client coordinates:
// a label's caption, the picture of an image (the whole image while it has
// none, as that is where a click lands), any other control's box.
inline TRect DrawnBox(const TControl* c) {
  TRect inner{0, 0, c->Width(), c->Height()};
  if (auto* l = dynamic_cast<const TLabel*>(c)) {
    if (l->DisplayText().empty()) return {};
    inner = CaptionBox(l);
  } else if (auto* i = dynamic_cast<const TImage*>(c)) {
    const TGraphic* picture = const_cast<TImage*>(i)->Picture()->Graphic();
    if (picture && !picture->Empty()) inner = i->DestRect();
  }
  return {c->Left() + inner.Left, c->Top() + inner.Top, c->Left() + inner.Right, c->Top() + inner.Bottom};
}

inline std::string Describe(const TControl* c) {
  std::ostringstream out;
  if (c->Name().empty())
    out << "an unnamed " << (dynamic_cast<const TLabel*>(c) ? "label" : dynamic_cast<const TImage*>(c) ? "image"
                             : dynamic_cast<const TImageButtonRyn*>(c) ? "button" : "control");
  else
    out << c->Name();
  if (auto* l = dynamic_cast<const TLabel*>(c)) out << " \"" << l->DisplayText() << "\"";
  const TRect b = DrawnBox(c);
  out << " (" << b.Left << ", " << b.Top << ")-(" << b.Right << ", " << b.Bottom << ")";
  return out.str();
}

inline bool EmptyBox(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

inline bool FillsHolder(const TControl* c) {
  const TWinControl* p = c->Parent();
  return c->Align() == alClient ||
         (p && c->Left() <= 0 && c->Top() <= 0 && c->Left() + c->Width() >= p->ClientWidth() &&
          c->Top() + c->Height() >= p->ClientHeight());
}

inline bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

// A picture in the button that frames it (a library cell, a category).
inline bool FramedPicture(const TControl* a, const TControl* b) {
  const auto framed = [](const TControl* picture, const TControl* frame) {
    return dynamic_cast<const TImage*>(picture) && dynamic_cast<const TImageButtonRyn*>(frame) &&
           Inside(DrawnBox(picture), DrawnBox(frame));
  };
  return framed(a, b) || framed(b, a);
}

inline void FindLayoutFaults(TWinControl* holder, std::vector<std::string>& faults) {
  std::vector<TControl*> shown;
  for (int i = 0; i < holder->ControlCount(); ++i) {
    TControl* c = holder->Controls(i);
    if (!c->Visible()) continue;
    const TRect box = DrawnBox(c);
    if (EmptyBox(box)) continue;
    shown.push_back(c);
    if (auto* l = dynamic_cast<TLabel*>(c); l && !Inside(CaptionBox(l), {0, 0, l->Width(), l->Height()}))
      faults.push_back(Describe(c) + " runs past its own box");
    // Outside this holder, or, through the holders above, outside the window.
    TRect in = box;
    for (const TWinControl* h = holder; h; h = h->Parent()) {
      if (in.Left < 0 || in.Top < 0 || in.Right > h->ClientWidth() || in.Bottom > h->ClientHeight()) {
        std::ostringstream line;
        line << Describe(c) << " is cut off by " << (h->Name().empty() ? std::string("its holder") : std::string(h->Name()))
             << " of " << h->ClientWidth() << " x " << h->ClientHeight();
        faults.push_back(line.str());
        break;
      }
      if (dynamic_cast<const TForm*>(h)) break;
      in = {in.Left + h->Left(), in.Top + h->Top(), in.Right + h->Left(), in.Bottom + h->Top()};
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) FindLayoutFaults(w, faults);
  }
  for (std::size_t a = 0; a < shown.size(); ++a)
    for (std::size_t b = a + 1; b < shown.size(); ++b) {
      const TRect p = DrawnBox(shown[a]), q = DrawnBox(shown[b]);
      const bool meet = std::max(p.Left, q.Left) < std::min(p.Right, q.Right) &&
                        std::max(p.Top, q.Top) < std::min(p.Bottom, q.Bottom);
      if (!meet || FillsHolder(shown[a]) || FillsHolder(shown[b]) || FramedPicture(shown[a], shown[b])) continue;
      faults.push_back(Describe(shown[a]) + " and " + Describe(shown[b]) + " overlap in " +
                       (holder->Name().empty() ? std::string("their holder") : std::string(holder->Name())));
    }
}

inline std::vector<std::string> LayoutFaults(TWinControl* window) {
  std::vector<std::string> faults;
  FindLayoutFaults(window, faults);
  return faults;
}

}  // namespace rtest
