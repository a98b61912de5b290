// The grid search behind the two-picture fisheye exports.
#pragma once

#include "stitcherRyn.h"

namespace stitcherRyn {

// Searches the field of view and the orientation of the candidate picture
// against two reference lists with fixed orientations (radians throughout).
// The candidate list holds count1 + count2 points: the first count1 pair with
// list1, the rest with list2. Writes the best field of view and its yaw,
// pitch and roll whenever a candidate beats the kept score, which starts at
// 4 N squared; returns the kept score (error sum over fov squared).
double searchPairParameters(double cx, double cy, double radius, const double* list1, int count1,
                            const RynOrientation& o1, const double* list2, int count2,
                            const RynOrientation& o2, const RynSearchRange& fovRange,
                            const RynSearchRange& yawRange, const RynSearchRange& pitchRange,
                            const RynSearchRange& rollRange, const double* candidates,
                            double* fovOut, double* anglesOut, ProgressCallback progress,
                            void* user, const unsigned char* cancel);

}  // namespace stitcherRyn
