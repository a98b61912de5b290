#include "converter_lens_table.h"

namespace stitcherRyn {

// Filled in with the converter-lens model.
void buildConverterLensTable() {}

}  // namespace stitcherRyn
