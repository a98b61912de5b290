// Internals of the image-circle detection that tests reach.
#pragma once

namespace stitcherRyn {

// Size of the reduced copy the detection works on: no wider than maxW and no
// higher than maxH, the proportions kept by integer division.
void workSize(int W, int H, int maxW, int maxH, int* ww, int* hh);

}  // namespace stitcherRyn
