// Decorated names of every kafre export. automaticLevels uses the C calling
// convention and is bound by its plain name.
#pragma once

#include "ryn_export_table.h"

// Each entry holds the plain name, the decorated symbol and the number after its @, which for a
// 32-bit stdcall export is the byte size of its arguments. matches takes ten 4-byte arguments, 40
// bytes; matchesSigma takes fourteen 4-byte ones plus the 8-byte double fov, 56 + 8 = 64.
// automaticLevels keeps its plain name but still lists its three arguments, 12 bytes.
inline constexpr RynExport kKafreExports[] = {
    {"matches", "_matches@40", 40},
    {"matchesOneSense", "_matchesOneSense@44", 44},
    {"matchesSigma", "_matchesSigma@64", 64},
    {"matchesOneRow", "_matchesOneRow@64", 64},
    {"getOverlapParameters", "_getOverlapParameters@44", 44},
    {"getLensScore", "_getLensScore@36", 36},
    {"seamCorrection", "_seamCorrection@28", 28},
    {"seamCorrectionGeneric", "_seamCorrectionGeneric@28", 28},
    {"seamCorrection3", "_seamCorrection3@32", 32},
    {"seamCorrectionOneRow", "_seamCorrectionOneRow@52", 52},
    {"automaticLevels", "automaticLevels", 12},
    {"getResolutionAligningClassic", "_getResolutionAligningClassic@0", 0},
    {"getResolutionAligningAdvanced", "_getResolutionAligningAdvanced@0", 0},
    {"getResolutionAligningLens", "_getResolutionAligningLens@0", 0},
    {"getResolutionPointsSigma", "_getResolutionPointsSigma@0", 0},
    {"getResolutionTunning", "_getResolutionTunning@0", 0},
    {"getResolutionPoints", "_getResolutionPoints@0", 0},
    {"getHFOVPointsSigma", "_getHFOVPointsSigma@0", 0},
    {"getNoBlackPointsSigma", "_getNoBlackPointsSigma@0", 0},
    {"getStepAligningLens", "_getStepAligningLens@0", 0},
    {"getTunningIntervalAligningLens", "_getTunningIntervalAligningLens@0", 0},
    {"getOverlapAligningClassic", "_getOverlapAligningClassic@16", 16},
    {"getOverlapAligningTunning", "_getOverlapAligningTunning@8", 8},
};

// Must change together with the table and with KAFRE_EXPORT_LIST below; only the table's length is
// checked against it.
inline constexpr int kKafreExportCount = 23;
// The cast to unsigned compares the size_t element count with the int constant without a
// signedness mismatch, so adding or removing a table entry without updating the count fails to
// compile.
static_assert(sizeof(kKafreExports) / sizeof(kKafreExports[0]) ==
              static_cast<unsigned>(kKafreExportCount));

// The one export bound by its plain name (C calling convention).
inline constexpr const char* kKafreUndecoratedExport = "automaticLevels";

// X(name) for every export, in the order of kKafreExports.
#define KAFRE_EXPORT_LIST(X) \
  X(matches) \
  X(matchesOneSense) \
  X(matchesSigma) \
  X(matchesOneRow) \
  X(getOverlapParameters) \
  X(getLensScore) \
  X(seamCorrection) \
  X(seamCorrectionGeneric) \
  X(seamCorrection3) \
  X(seamCorrectionOneRow) \
  X(automaticLevels) \
  X(getResolutionAligningClassic) \
  X(getResolutionAligningAdvanced) \
  X(getResolutionAligningLens) \
  X(getResolutionPointsSigma) \
  X(getResolutionTunning) \
  X(getResolutionPoints) \
  X(getHFOVPointsSigma) \
  X(getNoBlackPointsSigma) \
  X(getStepAligningLens) \
  X(getTunningIntervalAligningLens) \
  X(getOverlapAligningClassic) \
  X(getOverlapAligningTunning)
