// The library functions the stitching threads and the Photoshop savers call,
// as one table of function pointers. A run (or a saver) takes a copy of the
// table in force when it is created, so a test can put a recording stand-in in place and
// read back which calls a run made, in which order and with which progress
// and cancel arguments.
#pragma once

#include "stitcherRyn.h"

namespace ryn::stitcher {

// The matching library's seam-correction step report: user value, step, total.
using SeamStepCallback = void (*)(void* user, int step, int total);

struct StitchingLibraries {
  // ---- projection library ----
  decltype(&detectCircle_STCRyn) detectCircle;
  decltype(&unwrapFE_STCRyn) unwrapFE;
  decltype(&unwrapFER_STCRyn) unwrapFER;
  decltype(&panoToPhotoPoints_STCRyn) panoToPhotoPoints;
  decltype(&getUnwrapYRangeFE_STCRyn) getUnwrapYRangeFE;
  decltype(&getBestParameters2FE_STCRyn) getBestParameters2FE;
  decltype(&getBestParameters3FE_STCRyn) getBestParameters3FE;
  decltype(&getBestParametersFEOneSense_STCRyn) getBestParametersFEOneSense;
  decltype(&getBestParametersFEROneSense_STCRyn) getBestParametersFEROneSense;
  decltype(&tuneOSFE_STCRyn) tuneOSFE;
  decltype(&blendOSFE_STCRyn) blendOSFE;
  decltype(&blendOSFER_STCRyn) blendOSFER;
  decltype(&unwrapOR_STCRyn) unwrapOR;
  decltype(&getUnwrapYRange_STCRyn) getUnwrapYRange;
  decltype(&getBestParametersOR_STCRyn) getBestParametersOR;
  decltype(&tuneOR_STCRyn) tuneOR;
  decltype(&blendOR_STCRyn) blendOR;
  decltype(&unwrapPhoto_STCRyn) unwrapPhoto;
  decltype(&getUnwrapMask_STCRyn) getUnwrapMask;
  decltype(&unwrap_STCRyn) unwrapAnnular;
  decltype(&getVerticalCrop_STCRyn) getVerticalCrop;
  decltype(&unwrapCubic_STCRyn) unwrapCubic;
  // The window unwraps and the histogram match the layered documents use.
  decltype(&unwrapORPart_STCRyn) unwrapORPart;
  decltype(&unwrapFEPart_STCRyn) unwrapFEPart;
  decltype(&unwrapFERPart_STCRyn) unwrapFERPart;
  decltype(&matchHistogram_STCRyn) matchHistogram;

  // ---- matching library ----
  int (*matches)(const unsigned char* picture1, const unsigned char* picture2, int w, int h, int fourBytes, int* x1,
                 int* x2, int* y1, int* y2, int* count);
  int (*matchesOneSense)(int mode, const unsigned char* picture1, const unsigned char* picture2, int w, int h,
                         int fourBytes, int* x1, int* x2, int* y1, int* y2, int* count);
  int (*matchesSigma)(const unsigned char* picture1, const unsigned char* picture2, const unsigned char* aligner1,
                      const unsigned char* aligner2, int w, int h, int alignerW, int alignerH, int fourBytes, int* x1,
                      int* x2, int* y1, int* y2, int* count, double fov);
  int (*matchesOneRow)(const unsigned char* picture1, const unsigned char* picture2, const unsigned char* aligner1,
                       const unsigned char* aligner2, int w, int h, int alignerW, int alignerH, int fourBytes, int* x1,
                       int* x2, int* y1, int* y2, int* count, double hfov);
  void (*getLensScore)(const unsigned char* const* pictures, int w, int h, double hfov, int closedRing, int n,
                       double* score, double* correction);
  int (*seamCorrection)(unsigned char* picture1, const unsigned char* picture2, int w, int h, SeamStepCallback progress,
                        void* user, const int* cancel);
  int (*getHFOVPointsSigma)();
  int (*getResolutionPointsSigma)();
  bool (*getNoBlackPointsSigma)();
};

// The two libraries' own exports.
const StitchingLibraries& DefaultStitchingLibraries();

// The table new threads take; the defaults unless a test replaced it.
const StitchingLibraries& CurrentStitchingLibraries();
// Puts `table` in force for threads and savers created from now on (it must
// outlive them); null brings the defaults back. Call it only while no run is
// going.
void SetStitchingLibraries(const StitchingLibraries* table);

}  // namespace ryn::stitcher
