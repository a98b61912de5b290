// The one-page tutorial that the editor's Help button opens.
#pragma once

#include <cstdint>
#include <vector>

namespace ryn::datagen {

// A PDF 1.4 file with one A4 page, the standard Helvetica fonts and a small
// plan drawing; no dates or IDs, so the bytes depend on nothing but the text.
std::vector<std::uint8_t> TutorialPdf();

}  // namespace ryn::datagen
