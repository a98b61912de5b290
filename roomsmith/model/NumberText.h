// Numbers as the editor's fields show and read them. The C library's
// conversions follow the process locale, which the toolkit sets from the
// user's environment: a German desktop would show "3,82" and then refuse
// it. These never look at the locale; the reader takes a decimal point or a
// decimal comma, whichever habit the user types with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ryn::roomsmith {

// The whole text as a finite number: blanks around it, a leading sign and
// one decimal point or comma allowed; nothing for anything else.
std::optional<double> ReadTypedNumber(std::string_view text);

// Fixed notation with that many decimals and a point: 3.8 -> "3.80".
std::string FixedNumber(double value, int decimals);

// The shortest text of up to that many significant digits: 3.80 -> "3.8", 4 -> "4".
std::string ShortestNumber(double value, int significant = 15);

}  // namespace ryn::roomsmith
