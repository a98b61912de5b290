/*
 * kafre: matching of overlapping pictures, lens scoring, overlap measurement,
 * automatic levels and seam correction.
 *
 * Conventions shared by every function below:
 * - Pictures are packed rows, top row first, in one of three forms: 3 bytes
 *   per pixel (blue, green, red); 4 bytes per pixel (a coverage byte, 255
 *   where the picture has content and 0 elsewhere, then blue, green, red);
 *   or 1 grey byte per pixel. Each function says which form it takes.
 * - fourBytes is an int; any non-zero value means the two matching pictures
 *   are in the 4-byte form and are converted to grey, zero that they are grey.
 * - Grey values are 0.6 x the second + 0.15 x the first + 0.25 x the third
 *   colour byte, in extended precision, truncated.
 * - Matched pairs go to four caller-owned arrays of 100 ints each; at most
 *   100 pairs are written and *count never exceeds 100.
 * - The seam-correction callback and cancel pointer may be null; a non-zero
 *   *cancel, read after every reported step, stops the correction.
 * All memory belongs to the caller. The matching functions rewrite two
 * module-wide tolerances, so calls must not overlap in time.
 */
#ifndef KAFRE_H
#define KAFRE_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef KAFRE_API
#define KAFRE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*StepProgressCallback)(void* user, int step, int total);

/* ---- Matching ---- */

/* Two pictures that close a full turn: pairs of both overlaps; (x1, y1) lie in
 * picture 1, (x2, y2) in picture 2. Returns 1. */
KAFRE_API int matches(const unsigned char* picture1, const unsigned char* picture2, int w, int h,
                      int fourBytes, int* x1, int* x2, int* y1, int* y2, int* count);

/* picture1 is the left one: (x1, y1) lie in the left band of picture 2, (x2, y2)
 * in the right band of picture 1. mode 0 looks for overlaps of 16 % to 50 % of
 * the width, any other mode 42 % to 57 %. Returns 1. */
KAFRE_API int matchesOneSense(int mode, const unsigned char* picture1,
                              const unsigned char* picture2, int w, int h, int fourBytes, int* x1,
                              int* x2, int* y1, int* y2, int* count);

/* The aligner pictures (4-byte form, alignerW x alignerH) measure the overlap
 * first. fov is not used. Returns 1 when at least one pair was found, else 0. */
KAFRE_API int matchesSigma(const unsigned char* picture1, const unsigned char* picture2,
                           const unsigned char* aligner1, const unsigned char* aligner2, int w,
                           int h, int alignerW, int alignerH, int fourBytes, int* x1, int* x2,
                           int* y1, int* y2, int* count, double fov);

/* As matchesSigma, with cylindrical aligner strips and the lens's horizontal
 * field of view in degrees; always reports at least 4 pairs. Returns 1. */
KAFRE_API int matchesOneRow(const unsigned char* picture1, const unsigned char* picture2,
                            const unsigned char* aligner1, const unsigned char* aligner2, int w,
                            int h, int alignerW, int alignerH, int fourBytes, int* x1, int* x2,
                            int* y1, int* y2, int* count, double hfov);

/* ---- Overlap measurement and lens score (3-byte pictures) ---- */

/* Overlap widths xFrom..xTo and vertical candidates yFrom..yTo (h means no
 * shift). mode 1 smooths the scores and accepts a 0.02 tolerance, any other
 * non-zero mode the tolerance alone. Returns 1. */
KAFRE_API int getOverlapParameters(int mode, const unsigned char* picture1,
                                   const unsigned char* picture2, int w, int h, int xFrom,
                                   int xTo, int yFrom, int yTo, int* overlapWidth,
                                   int* verticalCandidate);

/* Pair i is picture i with picture (i + 1) mod n; a closed ring scores all n
 * pairs, an open row the first n - 1. score is the mean pair score (0 when
 * negative), correction n x hfov minus the measured overlap angles. */
KAFRE_API void getLensScore(const unsigned char* const* pictures, int w, int h, double hfov,
                            int closedRing, int n, double* score, double* correction);

/* ---- Seam correction (4-byte panorama layers) and levels ---- */

/* Corrects picture1 in place against picture2 (read only), two seams of a full
 * turn, steps of 15. Returns 1 finished, 2 stopped (picture1 unchanged). */
KAFRE_API int seamCorrection(unsigned char* picture1, const unsigned char* picture2, int w, int h,
                             StepProgressCallback progress, void* user, const int* cancel);

/* Corrects every layer of a ring in place, steps of 2n. Returns 1 or 2. */
KAFRE_API int seamCorrectionGeneric(unsigned char* const* pictures, int n, int w, int h,
                                    StepProgressCallback progress, void* user,
                                    const int* cancel);

/* seamCorrectionGeneric over a, b, c in that order. */
KAFRE_API int seamCorrection3(unsigned char* a, unsigned char* b, unsigned char* c, int w, int h,
                              StepProgressCallback progress, void* user, const int* cancel);

/* Reads nothing but progress and user; reports step 1 of 1 and returns 1. */
KAFRE_API int seamCorrectionOneRow(const void* unused1, const void* unused2, const void* unused3,
                                   const void* unused4, const void* unused5, const void* unused6,
                                   const void* unused7, const void* unused8, const void* unused9,
                                   const void* unused10, StepProgressCallback progress,
                                   void* user, const void* unused11);

/* Stretches the grey levels of a 3-byte picture in place. */
KAFRE_API void automaticLevels(unsigned char* picture, int w, int h);

/* ---- Tuning constants ---- */

KAFRE_API int getResolutionAligningClassic(void);
KAFRE_API int getResolutionAligningAdvanced(void); /* the same function as the above */
KAFRE_API int getResolutionAligningLens(void);
KAFRE_API int getResolutionPointsSigma(void);
KAFRE_API int getResolutionTunning(void); /* the same function as getResolutionPointsSigma */
KAFRE_API int getResolutionPoints(void);
KAFRE_API int getHFOVPointsSigma(void);
KAFRE_API bool getNoBlackPointsSigma(void);
KAFRE_API double getStepAligningLens(void);
KAFRE_API double getTunningIntervalAligningLens(void);
KAFRE_API void getOverlapAligningClassic(int* a, int* b, int* c, int* d);
KAFRE_API void getOverlapAligningTunning(int* a, int* b);

#ifdef __cplusplus
}
#endif

#endif /* KAFRE_H */
