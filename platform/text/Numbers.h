// Number texts, the same in every locale. The C library's conversions
// (strtod, scanf, printf and the streams built on them) follow the process
// locale, which the toolkit sets from the user's desktop: a German one
// writes "0,5" and reads "0.5" as 0. Every file and every field of the suite
// goes through these instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ryn::text {

// --- files and settings: a decimal point, always --------------------------

// The number at the very start of text as C's "%f" conversion takes it in the
// "C" locale (an optional sign, digits with one point, an exponent; no white
// space before it): the characters it took, 0 when there is none there.
// value is set only when a finite number was read.
std::size_t ReadLeadingNumber(std::string_view text, double& value);
std::size_t ReadLeadingNumber(std::string_view text, float& value);

// The whole text as one finite number written with a point; nothing for
// anything else (white space included).
std::optional<double> ReadNumber(std::string_view text);

// The shortest text that reads back as the same double: 0.1 -> "0.1".
std::string RoundTripNumber(double value);

// --- edits: what users type and read --------------------------------------

// The whole text as a finite number: blanks around it, a leading sign and
// one decimal point or comma allowed, whichever habit the user types with;
// nothing for anything else, an exponent included.
std::optional<double> ReadTypedNumber(std::string_view text);

// The same for a field of whole numbers (pixels), where people group
// thousands in their own notation: a separator followed by three digits
// groups them, so "2,400", "2.400" and "2 400" are 2400, "1.000.000" a
// million. A decimal part is read where it cannot be a group: after a
// grouping with the other separator ("1.000,5", "1,000.5"), after "0" or four
// digits or more ("0,5", "1200,5"). A separator after one to three digits
// that is followed by other than three ("2,40", "2,4000"), or a grouping that
// breaks off ("1,00,000"), is no number.
std::optional<double> ReadTypedWholeNumber(std::string_view text);

// --- both ------------------------------------------------------------------

// Fixed notation with that many decimals and a point, as "%.*f" in the "C"
// locale: 3.8 -> "3.80".
std::string FixedNumber(double value, int decimals);

// The shortest text of up to that many significant digits, as "%.*g" in the
// "C" locale: 3.80 -> "3.8", 4 -> "4".
std::string ShortestNumber(double value, int significant = 15);

}  // namespace ryn::text
