// What the editor's small notices share: the skinned frame with its caption,
// a fixed text and text buttons that answer by setting the modal result.
#pragma once

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "vcl/StdCtrls.h"

class TNoticeWindow : public TSkinnedFormRyn2 {
 public:
  TNoticeWindow(TComponent* AOwner, const String& Name, const String& Caption, int Width, int Height);

  TLabel* LabelText = nullptr;

  // Shows the window modally with its text followed by why `file` failed;
  // the text alone again afterwards.
  int ShowWithReason(const String& file, const String& reason);

 protected:
  // The word-wrapped text over the window's width above its buttons.
  TLabel* AddText(const String& name, const String& text, int top, int height);
  // A text button that answers `result`.
  TImageButtonRyn* AddAnswer(const String& name, const String& caption, int left, int top, int result,
                             const String& hint = "");
};
