// Numbers users type into the stitcher's fields. People type with the
// decimal separator of their habit, which need not be their desktop's: a
// lens of 31.18 typed on a German desktop is 31.18, not 31 and rubbish.
// What is no number at all is said, never replaced by another value.
#pragma once

#include <optional>

#include "vcl/Forms.h"

// The whole text as one number: blanks around it, a sign, and one decimal
// point or comma allowed; nothing for anything else, a unit after the number
// and an empty text included.
std::optional<double> ReadTypedValue(const String& text);

// The same for a field of whole numbers (pixels), whose thousands people
// group as they write them: "2,400", "2.400" and "2 400" are 2400; a
// separator that could be a group and a decimal alike ("2,40") is no number.
std::optional<double> ReadTypedWholeValue(const String& text);

// The message that the text typed into a field is no number; the field is
// named as the window shows it ("lens", "width").
String NotANumberText(const String& field, const String& typed);

// Says so in the stitcher's message box over the field's window.
void TellNotANumber(TForm* owner, const String& field, const String& typed);
