// Inverse table of the converter-lens radius law, built once when the library loads.
#pragma once

namespace stitcherRyn {

void buildConverterLensTable();

}  // namespace stitcherRyn
