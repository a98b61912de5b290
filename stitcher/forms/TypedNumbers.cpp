#include "TypedNumbers.h"

#include "core/project/MessageTexts.h"
#include "frmMessageBox.h"
#include "text/Numbers.h"

std::optional<double> ReadTypedValue(const String& text) { return ryn::text::ReadTypedNumber(text); }

std::optional<double> ReadTypedWholeValue(const String& text) { return ryn::text::ReadTypedWholeNumber(text); }

String NotANumberText(const String& field, const String& typed) {
  // The field first: what the user typed may hold anything, a placeholder too.
  return ryn::stitcher::LoadMessageText(50005, "$FIELD$", field, "$TEXT$", typed);
}

void TellNotANumber(TForm* owner, const String& field, const String& typed) {
  if (frmMessageBox) frmMessageBox->ShowMessage(owner, NotANumberText(field, typed));
}
