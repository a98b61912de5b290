/*
 * Builds the default table of library entry points once and keeps an atomic pointer to a
 * replacement table. Readers get the replacement while one is stored and the defaults otherwise.
 * Storing null brings the defaults back.
 */
#include "core/stitching/LibraryTable.h"

#include <atomic>

#include "kafre.h"

namespace ryn::stitcher {

namespace {

// Fills all the table's fields with the linked libraries' own exports: first the projection
// library's entries, then the matching library's.
StitchingLibraries MakeDefaults() {
  StitchingLibraries t{};
  t.detectCircle = &detectCircle_STCRyn;
  t.unwrapFE = &unwrapFE_STCRyn;
  t.unwrapFER = &unwrapFER_STCRyn;
  t.panoToPhotoPoints = &panoToPhotoPoints_STCRyn;
  t.getUnwrapYRangeFE = &getUnwrapYRangeFE_STCRyn;
  t.getBestParameters2FE = &getBestParameters2FE_STCRyn;
  t.getBestParameters3FE = &getBestParameters3FE_STCRyn;
  t.getBestParametersFEOneSense = &getBestParametersFEOneSense_STCRyn;
  t.getBestParametersFEROneSense = &getBestParametersFEROneSense_STCRyn;
  t.tuneOSFE = &tuneOSFE_STCRyn;
  t.blendOSFE = &blendOSFE_STCRyn;
  t.blendOSFER = &blendOSFER_STCRyn;
  t.unwrapOR = &unwrapOR_STCRyn;
  t.getUnwrapYRange = &getUnwrapYRange_STCRyn;
  t.getBestParametersOR = &getBestParametersOR_STCRyn;
  t.tuneOR = &tuneOR_STCRyn;
  t.blendOR = &blendOR_STCRyn;
  t.unwrapPhoto = &unwrapPhoto_STCRyn;
  t.getUnwrapMask = &getUnwrapMask_STCRyn;
  t.unwrapAnnular = &unwrap_STCRyn;
  t.getVerticalCrop = &getVerticalCrop_STCRyn;
  t.unwrapCubic = &unwrapCubic_STCRyn;
  t.unwrapORPart = &unwrapORPart_STCRyn;
  t.unwrapFEPart = &unwrapFEPart_STCRyn;
  t.unwrapFERPart = &unwrapFERPart_STCRyn;
  t.matchHistogram = &matchHistogram_STCRyn;

  t.matches = &matches;
  t.matchesOneSense = &matchesOneSense;
  t.matchesSigma = &matchesSigma;
  t.matchesOneRow = &matchesOneRow;
  t.getLensScore = &getLensScore;
  t.seamCorrection = &seamCorrection;
  t.getHFOVPointsSigma = &getHFOVPointsSigma;
  t.getResolutionPointsSigma = &getResolutionPointsSigma;
  t.getNoBlackPointsSigma = &getNoBlackPointsSigma;
  return t;
}

// Null means no replacement is in force. The table pointed to is not owned here, so whoever stores
// it must keep it alive while threads use it.
std::atomic<const StitchingLibraries*> gCurrent{nullptr};

}  // namespace

const StitchingLibraries& DefaultStitchingLibraries() {
  // Built on the first call. Function-local static initialisation is thread-safe, so concurrent
  // first calls still build the table only once.
  static const StitchingLibraries defaults = MakeDefaults();
  return defaults;
}

const StitchingLibraries& CurrentStitchingLibraries() {
  const StitchingLibraries* table = gCurrent.load();
  // The pointer is loaded once, so a concurrent SetStitchingLibraries cannot make this test and
  // the dereference see different tables.
  return table ? *table : DefaultStitchingLibraries();
}

void SetStitchingLibraries(const StitchingLibraries* table) { gCurrent.store(table); }

}  // namespace ryn::stitcher
