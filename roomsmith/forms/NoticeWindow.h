// What the editor's small notices share: the skinned frame with its caption,
// a fixed text and text buttons that answer by setting the modal result.
#pragma once

#include <memory>
#include <vector>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {
class TextFit;
}

class TNoticeWindow : public TSkinnedFormRyn2 {
 public:
  TNoticeWindow(TComponent* AOwner, const String& Name, const String& Caption, int Width, int Height);
  ~TNoticeWindow() override;

  TLabel* LabelText = nullptr;

  // Shows the window modally with its text followed by why `file` failed;
  // the text alone again afterwards.
  int ShowWithReason(const String& file, const String& reason);
  // Shows the window modally with its text followed by a paragraph; the
  // text alone again afterwards.
  int ShowWithParagraph(const String& paragraph);

 protected:
  // The word-wrapped text over the window's width above its buttons.
  TLabel* AddText(const String& name, const String& text, int top, int height);
  // A text button that answers `result`.
  TImageButtonRyn* AddAnswer(const String& name, const String& caption, int left, int top, int result,
                             const String& hint = "");
  // The texts whose captions callers set: the window grows with them when
  // it shows.
  virtual std::vector<TLabel*> GrowingTexts() const { return {LabelText}; }

 private:
  std::unique_ptr<ryn::roomsmith::TextFit> textFit_;
  String plainText_;
  bool reasonShown_ = false;
};
