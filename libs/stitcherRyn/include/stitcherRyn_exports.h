// Decorated names of every stitcherRyn export, in family order.
#pragma once

#include "ryn_export_table.h"

// Each row gives an export's plain name, then its decorated name in the 32-bit __stdcall form: an
// underscore, the plain name, "@" and a byte count. The third value repeats that same byte count,
// and every row keeps the two equal, so a change to an export's parameters must update both. The
// rows run in the same order as STCRYN_EXPORT_LIST below. An entry added, removed or moved here
// must be changed there as well, because nothing checks the macro against this table.
// getBlendedRegion is the one name without the _STCRyn suffix.
inline constexpr RynExport kStitcherRynExports[] = {
    {"photoORToUnwrapPoints_STCRyn", "_photoORToUnwrapPoints_STCRyn@56", 56},
    {"unwrapORToPhotoPoints_STCRyn", "_unwrapORToPhotoPoints_STCRyn@56", 56},
    {"unwrapOR_STCRyn", "_unwrapOR_STCRyn@76", 76},
    {"unwrapORPart_STCRyn", "_unwrapORPart_STCRyn@92", 92},
    {"getUnwrapYRange_STCRyn", "_getUnwrapYRange_STCRyn@48", 48},
    {"createORFastTables_STCRyn", "_createORFastTables_STCRyn@24", 24},
    {"getRectUnwrapORFast_STCRyn", "_getRectUnwrapORFast_STCRyn@72", 72},
    {"unwrapORFast_STCRyn", "_unwrapORFast_STCRyn@92", 92},
    {"getBestParametersOR_STCRyn", "_getBestParametersOR_STCRyn@64", 64},
    {"rotateToLink_STCRyn", "_rotateToLink_STCRyn@12", 12},
    {"tuneOR_STCRyn", "_tuneOR_STCRyn@68", 68},
    {"blendOR_STCRyn", "_blendOR_STCRyn@84", 84},
    {"getBlendedRegion", "_getBlendedRegion@64", 64},
    {"unwrapFE_STCRyn", "_unwrapFE_STCRyn@100", 100},
    {"unwrapFEPart_STCRyn", "_unwrapFEPart_STCRyn@116", 116},
    {"getUnwrapYRangeFE_STCRyn", "_getUnwrapYRangeFE_STCRyn@72", 72},
    {"panoToPhotoPoints_STCRyn", "_panoToPhotoPoints_STCRyn@80", 80},
    {"unwrapFER_STCRyn", "_unwrapFER_STCRyn@100", 100},
    {"unwrapFERPart_STCRyn", "_unwrapFERPart_STCRyn@116", 116},
    {"unwrapFERPartParams_STCRyn", "_unwrapFERPartParams_STCRyn@148", 148},
    {"getUnwrapYRangeFER_STCRyn", "_getUnwrapYRangeFER_STCRyn@72", 72},
    {"panoToPhotoPointsFER_STCRyn", "_panoToPhotoPointsFER_STCRyn@80", 80},
    {"createOSFEFastTables_STCRyn", "_createOSFEFastTables_STCRyn@24", 24},
    {"createOSFERFastTables_STCRyn", "_createOSFERFastTables_STCRyn@24", 24},
    {"getRectUnwrapOSFEFast_STCRyn", "_getRectUnwrapOSFEFast_STCRyn@96", 96},
    {"getRectUnwrapOSFERFast_STCRyn", "_getRectUnwrapOSFERFast_STCRyn@96", 96},
    {"unwrapOSFEFast_STCRyn", "_unwrapOSFEFast_STCRyn@116", 116},
    {"unwrapOSFERFast_STCRyn", "_unwrapOSFERFast_STCRyn@116", 116},
    {"unwrapFEFastBW_STCRyn", "_unwrapFEFastBW_STCRyn@96", 96},
    {"unwrapFERFastBW_STCRyn", "_unwrapFERFastBW_STCRyn@96", 96},
    {"blendOSFE_STCRyn", "_blendOSFE_STCRyn@108", 108},
    {"blendOSFER_STCRyn", "_blendOSFER_STCRyn@108", 108},
    {"getScoreTwoFEOneSense_STCRyn", "_getScoreTwoFEOneSense_STCRyn@56", 56},
    {"getBestParameters2FE_STCRyn", "_getBestParameters2FE_STCRyn@104", 104},
    {"getBestParameters3FE_STCRyn", "_getBestParameters3FE_STCRyn@124", 124},
    {"getBestParameters3FER_STCRyn", "_getBestParameters3FER_STCRyn@124", 124},
    {"getBestParametersFEOneSense_STCRyn", "_getBestParametersFEOneSense_STCRyn@88", 88},
    {"getBestParametersFEROneSense_STCRyn", "_getBestParametersFEROneSense_STCRyn@88", 88},
    {"tuneOSFE_STCRyn", "_tuneOSFE_STCRyn@96", 96},
    {"tuneOSFER_STCRyn", "_tuneOSFER_STCRyn@92", 92},
    {"createCap_STCRyn", "_createCap_STCRyn@72", 72},
    {"detectCircle_STCRyn", "_detectCircle_STCRyn@48", 48},
    {"unwrap_STCRyn", "_unwrap_STCRyn@72", 72},
    {"getVerticalCrop_STCRyn", "_getVerticalCrop_STCRyn@28", 28},
    {"unwrapPhoto_STCRyn", "_unwrapPhoto_STCRyn@44", 44},
    {"getUnwrapMask_STCRyn", "_getUnwrapMask_STCRyn@28", 28},
    {"equalizeHistogram_STCRyn", "_equalizeHistogram_STCRyn@20", 20},
    {"matchHistogram_STCRyn", "_matchHistogram_STCRyn@20", 20},
    {"rotatePoint_STCRyn", "_rotatePoint_STCRyn@32", 32},
    {"rotateImage_STCRyn", "_rotateImage_STCRyn@36", 36},
    {"sharpenImage_STCRyn", "_sharpenImage_STCRyn@24", 24},
    {"getCubicFace_STCRyn", "_getCubicFace_STCRyn@60", 60},
    {"unwrapCubic_STCRyn", "_unwrapCubic_STCRyn@52", 52},
};

// The number of rows in kStitcherRynExports, which is 53. The check below ties this number to the
// table, but STCRYN_EXPORT_LIST has to be counted by hand.
inline constexpr int kStitcherRynExportCount = 53;
// Fails the build when the table's row count and kStitcherRynExportCount differ, for example when
// a row is added without raising the count. The cast is there because the sizeof division is
// unsigned.
static_assert(sizeof(kStitcherRynExports) / sizeof(kStitcherRynExports[0]) ==
              static_cast<unsigned>(kStitcherRynExportCount));

// X(name) for every export, in the order of kStitcherRynExports.
#define STCRYN_EXPORT_LIST(X) \
  X(photoORToUnwrapPoints_STCRyn) \
  X(unwrapORToPhotoPoints_STCRyn) \
  X(unwrapOR_STCRyn) \
  X(unwrapORPart_STCRyn) \
  X(getUnwrapYRange_STCRyn) \
  X(createORFastTables_STCRyn) \
  X(getRectUnwrapORFast_STCRyn) \
  X(unwrapORFast_STCRyn) \
  X(getBestParametersOR_STCRyn) \
  X(rotateToLink_STCRyn) \
  X(tuneOR_STCRyn) \
  X(blendOR_STCRyn) \
  X(getBlendedRegion) \
  X(unwrapFE_STCRyn) \
  X(unwrapFEPart_STCRyn) \
  X(getUnwrapYRangeFE_STCRyn) \
  X(panoToPhotoPoints_STCRyn) \
  X(unwrapFER_STCRyn) \
  X(unwrapFERPart_STCRyn) \
  X(unwrapFERPartParams_STCRyn) \
  X(getUnwrapYRangeFER_STCRyn) \
  X(panoToPhotoPointsFER_STCRyn) \
  X(createOSFEFastTables_STCRyn) \
  X(createOSFERFastTables_STCRyn) \
  X(getRectUnwrapOSFEFast_STCRyn) \
  X(getRectUnwrapOSFERFast_STCRyn) \
  X(unwrapOSFEFast_STCRyn) \
  X(unwrapOSFERFast_STCRyn) \
  X(unwrapFEFastBW_STCRyn) \
  X(unwrapFERFastBW_STCRyn) \
  X(blendOSFE_STCRyn) \
  X(blendOSFER_STCRyn) \
  X(getScoreTwoFEOneSense_STCRyn) \
  X(getBestParameters2FE_STCRyn) \
  X(getBestParameters3FE_STCRyn) \
  X(getBestParameters3FER_STCRyn) \
  X(getBestParametersFEOneSense_STCRyn) \
  X(getBestParametersFEROneSense_STCRyn) \
  X(tuneOSFE_STCRyn) \
  X(tuneOSFER_STCRyn) \
  X(createCap_STCRyn) \
  X(detectCircle_STCRyn) \
  X(unwrap_STCRyn) \
  X(getVerticalCrop_STCRyn) \
  X(unwrapPhoto_STCRyn) \
  X(getUnwrapMask_STCRyn) \
  X(equalizeHistogram_STCRyn) \
  X(matchHistogram_STCRyn) \
  X(rotatePoint_STCRyn) \
  X(rotateImage_STCRyn) \
  X(sharpenImage_STCRyn) \
  X(getCubicFace_STCRyn) \
  X(unwrapCubic_STCRyn)
