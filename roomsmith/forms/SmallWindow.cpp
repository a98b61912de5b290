#include "forms/SmallWindow.h"

#include <filesystem>

#include "app/StringTable.h"
#include "controls/FrameSkins.h"
#include "forms/EditorLook.h"
#include "vcl/MessageBox.h"
#include "vcl/Place.h"

namespace ryn::roomsmith {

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
  b->OnClick = [form, result](TObject*) { form->SetModalResult(result); };
  auto* l = new TLabel(form);
  l->SetName("Label" + name.substr(3));
  l->SetParent(parent);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(caption);
  l->SetLeft(left);
  l->SetTop(top + 44);
  if (label) *label = l;
  return b;
}

bool AgreeToReplaceReadOnly(imagefiles::ReadOnlyReplaceConsent& consent, const std::vector<std::string>& paths,
                            const String& caption) {
  return consent.AskAbout(paths, [&caption](const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return Application->MessageBox(LoadResStringReplace(9103, "$NAME$", name), caption, MB_YESNO) == IDYES;
  });
}

}  // namespace ryn::roomsmith
