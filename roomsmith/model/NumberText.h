// Numbers as the editor's fields show and read them: the suite's
// locale-free number texts under the editor's names. The reader takes a
// decimal point or a decimal comma, whichever habit the user types with
// (and, in fields of pixels, thousands grouped in either notation); the
// writers always write a point.
#pragma once

#include "text/Numbers.h"

namespace ryn::roomsmith {

using text::FixedNumber;
using text::ReadTypedNumber;
using text::ReadTypedWholeNumber;
using text::ShortestNumber;

}  // namespace ryn::roomsmith
