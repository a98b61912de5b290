#include "forms/NoticeWindow.h"

#include <algorithm>
#include <filesystem>

#include "forms/EditorLook.h"
#include "forms/SmallWindow.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TNoticeWindow::TNoticeWindow(TComponent* AOwner, const String& Name, const String& Caption, int Width, int Height)
    : TSkinnedFormRyn2(AOwner, Name, Caption, Bounds(0, 0, Width, Height), 0) {
  SetPosition(poScreenCenter);
  Client()->SetColor(look::kWindow);
  // Sized before the window is centred on the screen.
  OnShow = [this](TObject*) {
    if (!textFit_) {
      std::vector<TLabel*> texts = GrowingTexts();
      texts.erase(std::remove(texts.begin(), texts.end(), nullptr), texts.end());
      textFit_ = std::make_unique<TextFit>(this, std::move(texts));
    }
    textFit_->Apply();
  };
}

TNoticeWindow::~TNoticeWindow() = default;

TLabel* TNoticeWindow::AddText(const String& name, const String& text, int top, int height) {
  auto* l = Make<TLabel>(this, Client(), name, 20, top, Width() - 60, height);
  // A label sizes itself to its text until told not to; the box comes after.
  l->SetAutoSize(false);
  l->SetBounds(20, top, Width() - 60, height);
  l->SetWordWrap(true);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-12);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(text);
  return l;
}

TImageButtonRyn* TNoticeWindow::AddAnswer(const String& name, const String& caption, int left, int top, int result,
                                          const String& hint) {
  auto* b = AddTextButton(this, Client(), name, caption, left, top, 90, hint);
  b->OnClick = [this, result](TObject*) { SetModalResult(result); };
  return b;
}

int TNoticeWindow::ShowWithReason(const String& file, const String& reason) {
  // The name without its folder: the user chose it a moment ago, or named it
  // on the command line.
  return ShowWithParagraph(std::filesystem::path(file).filename().string() + ": " + reason + ".");
}

int TNoticeWindow::ShowWithParagraph(const String& paragraph) {
  if (!AwaitModalTurn()) return mrCancel;
  // A notice asked for while one showed finds the earlier paragraph still in
  // the text, put back only when that one's caller goes on.
  if (!reasonShown_) plainText_ = LabelText->Caption();
  reasonShown_ = true;
  LabelText->SetCaption(plainText_ + "\n\n" + paragraph);
  const int answer = ShowModal();
  LabelText->SetCaption(plainText_);
  reasonShown_ = false;
  return answer;
}
