/*
 * Builds the parts of the editor's small borderless windows. FrameSmallWindow fits a skinned,
 * captioned frame inside the form. AddText, AddTextButton and AddAnswer create labels and buttons
 * that the form owns, placed under the given parent. TextFit grows the window so word-wrapped
 * labels fit their captions. Measure records the original geometry once, so each Apply works from
 * it and repeated calls do not add up. AgreeToReplaceReadOnly asks the user about each file in a
 * message box.
 */
#include "forms/SmallWindow.h"

#include <algorithm>
#include <filesystem>

#include "app/StringTable.h"
#include "controls/FrameSkins.h"
#include "forms/EditorLook.h"
#include "vcl/MessageBox.h"
#include "vcl/Place.h"

namespace ryn::roomsmith {

// The form loses its own border and is centred on screen; the frame inside it is not resizable.
TFormRyn2* FrameSmallWindow(TForm* form, const String& frameName, const String& caption) {
  form->SetBorderStyle(bsNone);
  form->SetPosition(poScreenCenter);
  form->SetColor(look::kWindow);
  auto* frame = new TFormRyn2(form);
  frame->SetName(frameName);
  frame->SetParent(form);
  frame->SetCaptionMarginRyn(12);
  frame->SetCaptionTopMarginRyn(8);
  frame->SetResizeableRyn(false);
  SkinFrameRyn(frame, false, false);
  frame->SetColor(look::kWindow);
  frame->SetCaptionRyn(caption);
  return frame;
}

TLabel* AddText(TForm* form, TWinControl* parent, const String& name, const String& text, TRect bounds) {
  auto* l = new TLabel(form);
  l->SetName(name);
  l->SetParent(parent);
  l->SetAutoSize(false);
  l->SetWordWrap(true);
  l->SetTransparent(true);
  l->SetBoundsRect(bounds);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-12);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(text);
  return l;
}

TImageButtonRyn* AddTextButton(TForm* form, TWinControl* parent, const String& name, const String& text, int left,
                               int top, int width, const String& hint) {
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, top, width, 28);
  b->SetAutoSize(true);
  b->SetStateImage(TextButtonStrip(text, width, 28).get());
  b->SetHint(hint);
  b->SetShowHint(!hint.empty());
  return b;
}

TImageButtonRyn* AddAnswer(TForm* form, TWinControl* parent, const String& name, int picture, int left, int top,
                           const String& caption, const String& hint, int result, TLabel** label) {
  auto* b = new TImageButtonRyn(form);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAutoSize(true);
  b->SetBounds(left, top, 40, 40);
  b->SetStateImage(ButtonStrip(static_cast<EditorPicture>(picture), 40).get());
  b->SetHint(hint);
  // The click closes a modal form with result; form and result are captured by value.
  b->OnClick = [form, result](TObject*) { form->SetModalResult(result); };
  auto* l = new TLabel(form);
  // The label is named "Label" plus the button's name with its first three characters dropped.
  l->SetName("Label" + name.substr(3));
  l->SetParent(parent);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(caption);
  l->SetLeft(left);
  // 44 pixels below the button's top, so 4 pixels under the 40-pixel button.
  l->SetTop(top + 44);
  if (label) *label = l;
  return b;
}

TextFit::TextFit(TForm* form, std::vector<TLabel*> texts) : form_(form), texts_(std::move(texts)) {}

void TextFit::Measure() {
  // The base size is whatever the form has before any Apply grows it.
  measured_ = true;
  width_ = form_->Width();
  height_ = form_->Height();
  for (TLabel* text : texts_) textBounds_.push_back(text->BoundsRect());
  // Only controls sharing the first text's parent are moved; aligned controls and the texts
  // themselves are skipped.
  TWinControl* parent = texts_.empty() ? nullptr : texts_.front()->Parent();
  for (int i = 0; parent && i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c->Align() != alNone || std::find(texts_.begin(), texts_.end(), c) != texts_.end()) continue;
    placed_.push_back({c, c->BoundsRect()});
  }
}

void TextFit::Apply() {
  if (texts_.empty()) return;
  if (!measured_) Measure();
  const TRect work = Screen->WorkAreaRectFor(form_->BoundsRect());
  std::vector<int> extra(texts_.size());
  // For a window width, each label widens by width - width_; extra[i] is how much taller its
  // wrapped caption is than the label. A 200x30 label needing 45 gives extra 15, and the function
  // returns the sum.
  const auto grow = [&](int width) {
    int total = 0;
    for (size_t i = 0; i < texts_.size(); ++i) {
      const int need = texts_[i]->WrappedTextHeight(textBounds_[i].Width() + width - width_);
      extra[i] = std::max(0, need - textBounds_[i].Height());
      total += extra[i];
    }
    return total;
  };
  int width = width_;
  int total = grow(width);
  // Widens in 100-pixel steps, capped at the work area's width, while the height still overflows:
  // for example 400, 500, 600 and so on.
  while (height_ + total > work.Height() && width < work.Width()) {
    width = std::min(work.Width(), width + 100);
    total = grow(width);
  }
  // What even the work area cannot hold is cut from the last texts' ends.
  for (size_t i = texts_.size(); i-- > 0 && height_ + total > work.Height();) {
    const int cut = std::min(extra[i], height_ + total - work.Height());
    extra[i] -= cut;
    total -= cut;
  }
  // The window keeps its left and top and grows right and down.
  form_->SetBounds(form_->Left(), form_->Top(), width, height_ + total);
  // Below a text is what starts under its bottom edge.
  const auto shiftAt = [&](int top) {
    int shift = 0;
    for (size_t j = 0; j < texts_.size(); ++j)
      if (textBounds_[j].Bottom <= top) shift += extra[j];
    return shift;
  };
  for (size_t i = 0; i < texts_.size(); ++i) {
    const TRect& b = textBounds_[i];
    texts_[i]->SetBounds(b.Left, b.Top + shiftAt(b.Top), b.Width() + width - width_, b.Height() + extra[i]);
  }
  // Other controls keep their width and move right by half the added width; the texts keep their
  // left and widen instead.
  const int middle = (width - width_) / 2;
  for (const Placed& p : placed_)
    p.control->SetBounds(p.bounds.Left + middle, p.bounds.Top + shiftAt(p.bounds.Top), p.bounds.Width(),
                         p.bounds.Height());
}

bool AgreeToReplaceReadOnly(imagefiles::ReadOnlyReplaceConsent& consent, const std::vector<std::string>& paths,
                            const String& caption) {
  // consent decides which paths to ask about. For each one, the message shows only the file name
  // in place of $NAME$, and only Yes returns true.
  return consent.AskAbout(paths, [&caption](const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return Application->MessageBox(LoadResStringReplace(9103, "$NAME$", name), caption, MB_YESNO) == IDYES;
  });
}

}  // namespace ryn::roomsmith
