/*
 * stitcherRyn: projection, unwrap and blend functions of the panorama stitcher.
 *
 * Conventions shared by every function below:
 * - Pictures are packed rows of 3 bytes per pixel (blue, green, red), top row
 *   first; with withAlpha an unwrap writes 4 bytes, the alpha byte first.
 * - Masks hold one byte per pixel: 255 covered, 0 not covered.
 * - Angles at the interface are degrees unless a comment says radians.
 * - A flag is an int of which only the low byte is read (non-zero = true).
 * - progress may be null; user is handed back to it unchanged.
 * - cancel may be null; once the byte it points to turns non-zero the
 *   function stops at its next check point.
 * - An unwrap called with a null output buffer only answers the size that
 *   suits the picture through its two int pointers.
 * All memory belongs to the caller. The library keeps module-wide state, so
 * calls must not overlap in time.
 */
#ifndef STITCHERRYN_H
#define STITCHERRYN_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifndef STCRYN_API
#define STCRYN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ProgressCallback)(void* user, int percent);

/* Used by the photo strip unwrap and the caps, which report the percentage first. */
typedef void (*ProgressCallbackPercentFirst)(int percent, void* user);

typedef struct RynOrientation {
  double yaw, pitch, roll;
} RynOrientation;

/* right and bottom are excluded. */
typedef struct RynRect {
  int left, top, right, bottom;
} RynRect;

/* Matched points of two neighbouring pictures of a row: point k of one list
 * matches point k of the other. nextCount equals count and is not read. */
typedef struct RynPicturePairPoints {
  const double* points;     /* (x, y) pairs in picture i, source pixels */
  int count;
  const double* nextPoints; /* (x, y) pairs in picture i + 1 (picture 0 closes a full row) */
  int nextCount;
} RynPicturePairPoints;

/* One searched parameter: values from first towards bound in steps of step. */
typedef struct RynSearchRange {
  double first, bound, step;
} RynSearchRange;

/* ---- Rectilinear projection ---- */

/* Picture pixels to panorama (longitude, latitude) in radians. */
STCRYN_API void photoORToUnwrapPoints_STCRyn(int W, int H, double hfov, double yaw, double pitch,
                                             double roll, const double* points, int unused,
                                             double* out, int count);

/* Panorama (longitude, latitude) in degrees to unrounded picture pixels. */
STCRYN_API void unwrapORToPhotoPoints_STCRyn(double hfov, double yaw, double pitch, double roll,
                                             const double* points, int count, int W, int H,
                                             double* out, int unused);

STCRYN_API bool unwrapOR_STCRyn(const unsigned char* source, int W, int H, double hfov,
                                double yaw, double pitch, double roll, unsigned char* out,
                                int* panoW, int* panoH, unsigned char* mask, int withAlpha,
                                ProgressCallback progress, void* user,
                                const unsigned char* cancel);

/* Fills columns [x0, x1) of rows [y0, y1); out and mask hold those rows only. */
STCRYN_API bool unwrapORPart_STCRyn(const unsigned char* source, int W, int H, double hfov,
                                    double yaw, double pitch, double roll, unsigned char* out,
                                    int* panoW, int* panoH, unsigned char* mask, int withAlpha,
                                    int x0, int x1, int y0, int y1, ProgressCallback progress,
                                    void* user, const unsigned char* cancel);

/* first and last are hundredths of the panorama height, not rows. */
STCRYN_API void getUnwrapYRange_STCRyn(int W, int H, double hfov, double yaw, double pitch,
                                       double roll, int* first, int* last);

/* ---- Rectilinear fast preview ---- */

STCRYN_API void createORFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* negSinLon,
                                          double* cosLat, double* sinLat);

/* panoH is the preview height; the preview is twice as wide. */
STCRYN_API void getRectUnwrapORFast_STCRyn(int W, int H, const double* cosLon,
                                           const double* negSinLon, const double* cosLat,
                                           const double* sinLat, double hfov, double yaw,
                                           double pitch, double roll, int panoH, RynRect* out,
                                           int* xFrom, int* xTo);

/* The rectangle and columns come from getRectUnwrapORFast_STCRyn; the yaw is ignored. */
STCRYN_API void unwrapORFast_STCRyn(const unsigned char* source, int W, int H,
                                    const double* cosLon, const double* negSinLon,
                                    const double* cosLat, const double* sinLat, double hfov,
                                    double yaw, double pitch, double roll, unsigned char* out,
                                    unsigned char* mask, int left, int top, int right, int bottom,
                                    int xFrom, int xTo);

/* ---- Rectilinear parameter search, loop closing and tuning ---- */

/* Returns the score of the final chain; orientationsOut needs room for n + 1 entries. */
STCRYN_API double getBestParametersOR_STCRyn(int W, int H, const RynPicturePairPoints* pairs,
                                             int n, int full360, double* fovOut,
                                             RynOrientation* orientationsOut, int forceLens,
                                             double hfov, int findPitch, int findRoll,
                                             double* closingYawOut, ProgressCallback progress,
                                             void* user, const unsigned char* cancel);

/* Roll and pitch that level a row whose last entry is the first picture met again. */
STCRYN_API void rotateToLink_STCRyn(const RynOrientation* list, int n, RynOrientation* out);

/* orientations holds the left, middle and right pictures; it is restored before return. */
STCRYN_API void tuneOR_STCRyn(const unsigned char* leftPicture, const unsigned char* middlePicture,
                              const unsigned char* rightPicture, int W, int H, double wLeft,
                              double wRight, double hfov, RynOrientation* orientations,
                              RynOrientation* middleOut, double* rightYawOut,
                              ProgressCallback progress, void* user, const unsigned char* cancel);

/* ---- Blending ---- */

/* panorama and panoramaMask hold rows [y0, y1) of a panorama panoH high, panoW pixels each. */
STCRYN_API void blendOR_STCRyn(const unsigned char* source, int W, int H, double hfov, double yaw,
                               double pitch, double roll, unsigned char* panorama,
                               unsigned char* panoramaMask, int panoW, int panoH, int y0, int y1,
                               int colourCorrection, ProgressCallback progress, void* user,
                               const unsigned char* cancel);

/* colourOut, when given, receives B with its tone curve applied. */
STCRYN_API void getBlendedRegion(const unsigned char* A, const unsigned char* maskA,
                                 const unsigned char* B, const unsigned char* maskB, int leftA,
                                 int topA, int rightA, int bottomA, int leftB, int topB,
                                 int rightB, int bottomB, unsigned char* out,
                                 unsigned char* outMask, RynRect* resultRect,
                                 unsigned char* colourOut);

/* ---- Fisheye projection, equidistant model ---- */

STCRYN_API bool unwrapFE_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                                int W, int H, double lensFov, double yaw, double pitch,
                                double roll, unsigned char* out, int* panoW, int* panoH,
                                unsigned char* mask, int withAlpha, ProgressCallback progress,
                                void* user, const unsigned char* cancel);

/* Fills columns [x0, x1) of rows [y0, y1); out and mask hold those rows only. */
STCRYN_API bool unwrapFEPart_STCRyn(const unsigned char* source, double cx, double cy,
                                    double radius, int W, int H, double lensFov, double yaw,
                                    double pitch, double roll, unsigned char* out, int* panoW,
                                    int* panoH, int x0, int x1, int y0, int y1,
                                    unsigned char* mask, int withAlpha, ProgressCallback progress,
                                    void* user, const unsigned char* cancel);

/* first and last are hundredths of the panorama height, not rows. */
STCRYN_API void getUnwrapYRangeFE_STCRyn(double cx, double cy, double radius, int W, int H,
                                         double lensFov, double yaw, double pitch, double roll,
                                         int* first, int* last);

/* Panorama (longitude, latitude) in degrees to source pixels; in and out may alias. */
STCRYN_API void panoToPhotoPoints_STCRyn(double cx, double cy, double radius, int W, int H,
                                         double lensFov, double yaw, double pitch, double roll,
                                         const double* points, int count, double* out,
                                         int unused);

/* ---- Converter-lens projection ---- */

STCRYN_API bool unwrapFER_STCRyn(const unsigned char* source, double cx, double cy,
                                 double radius, int W, int H, double lensFov, double yaw,
                                 double pitch, double roll, unsigned char* out, int* panoW,
                                 int* panoH, unsigned char* mask, int withAlpha,
                                 ProgressCallback progress, void* user,
                                 const unsigned char* cancel);

STCRYN_API bool unwrapFERPart_STCRyn(const unsigned char* source, double cx, double cy,
                                     double radius, int W, int H, double lensFov, double yaw,
                                     double pitch, double roll, unsigned char* out, int* panoW,
                                     int* panoH, int x0, int x1, int y0, int y1,
                                     unsigned char* mask, int withAlpha,
                                     ProgressCallback progress, void* user,
                                     const unsigned char* cancel);

/* c1..c3 replace the built-in radius polynomial; c0 is not used. */
STCRYN_API bool unwrapFERPartParams_STCRyn(const unsigned char* source, double cx, double cy,
                                           double radius, int W, int H, double lensFov,
                                           double yaw, double pitch, double roll,
                                           unsigned char* out, int* panoW, int* panoH, int x0,
                                           int x1, int y0, int y1, unsigned char* mask,
                                           int withAlpha, double c0, double c1, double c2,
                                           double c3, ProgressCallback progress, void* user,
                                           const unsigned char* cancel);

STCRYN_API void getUnwrapYRangeFER_STCRyn(double cx, double cy, double radius, int W, int H,
                                          double lensFov, double yaw, double pitch, double roll,
                                          int* first, int* last);

STCRYN_API void panoToPhotoPointsFER_STCRyn(double cx, double cy, double radius, int W, int H,
                                            double lensFov, double yaw, double pitch, double roll,
                                            const double* points, int count, double* out,
                                            int unused);

/* ---- Fisheye fast preview ---- */
/* The preview's roll turns the other way round from the exact fisheye functions. */

STCRYN_API void createOSFEFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* sinLon,
                                            double* cosLat, double* sinLat);

STCRYN_API void createOSFERFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* sinLon,
                                             double* cosLat, double* sinLat);

/* n is the preview height; the preview is 2n wide. */
STCRYN_API void getRectUnwrapOSFEFast_STCRyn(double cx, double cy, double radius, int W, int H,
                                             const double* cosLon, const double* sinLon,
                                             const double* cosLat, const double* sinLat,
                                             double lensFov, double yaw, double pitch, double roll,
                                             int n, RynRect* out, int* xFrom, int* xTo);

STCRYN_API void getRectUnwrapOSFERFast_STCRyn(double cx, double cy, double radius, int W, int H,
                                              const double* cosLon, const double* sinLon,
                                              const double* cosLat, const double* sinLat,
                                              double lensFov, double yaw, double pitch,
                                              double roll, int n, RynRect* out, int* xFrom,
                                              int* xTo);

/* The rectangle and columns come from getRectUnwrapOSFEFast_STCRyn; the yaw is ignored. */
STCRYN_API void unwrapOSFEFast_STCRyn(const unsigned char* source, double cx, double cy,
                                      double radius, int W, int H, const double* cosLon,
                                      const double* sinLon, const double* cosLat,
                                      const double* sinLat, double lensFov, double yaw,
                                      double pitch, double roll, unsigned char* out,
                                      unsigned char* mask, int left, int top, int right,
                                      int bottom, int xFrom, int xTo);

STCRYN_API void unwrapOSFERFast_STCRyn(const unsigned char* source, double cx, double cy,
                                       double radius, int W, int H, const double* cosLon,
                                       const double* sinLon, const double* cosLat,
                                       const double* sinLat, double lensFov, double yaw,
                                       double pitch, double roll, unsigned char* out,
                                       unsigned char* mask, int left, int top, int right,
                                       int bottom, int xFrom, int xTo);

/* Grey preview of Wp x Hp pixels, 2 bytes each: coverage, then the first source byte. */
STCRYN_API void unwrapFEFastBW_STCRyn(const unsigned char* source, double cx, double cy,
                                      double radius, int W, int H, const double* cosLon,
                                      const double* sinLon, const double* cosLat,
                                      const double* sinLat, double lensFov, double yaw,
                                      double pitch, double roll, unsigned char* out, int Wp,
                                      int Hp);

STCRYN_API void unwrapFERFastBW_STCRyn(const unsigned char* source, double cx, double cy,
                                       double radius, int W, int H, const double* cosLon,
                                       const double* sinLon, const double* cosLat,
                                       const double* sinLat, double lensFov, double yaw,
                                       double pitch, double roll, unsigned char* out, int Wp,
                                       int Hp);

/* ---- Fisheye blending ---- */

/* panorama and panoramaMask hold rows [y0, y1) of a panorama panoH high, panoW pixels each. */
STCRYN_API void blendOSFE_STCRyn(const unsigned char* source, double cx, double cy,
                                 double radius, int W, int H, double lensFov, double yaw,
                                 double pitch, double roll, unsigned char* panorama,
                                 unsigned char* panoramaMask, int panoW, int panoH, int y0,
                                 int y1, int colourCorrection, ProgressCallback progress,
                                 void* user, const unsigned char* cancel);

STCRYN_API void blendOSFER_STCRyn(const unsigned char* source, double cx, double cy,
                                  double radius, int W, int H, double lensFov, double yaw,
                                  double pitch, double roll, unsigned char* panorama,
                                  unsigned char* panoramaMask, int panoW, int panoH, int y0,
                                  int y1, int colourCorrection, ProgressCallback progress,
                                  void* user, const unsigned char* cancel);

/* ---- Two-picture fisheye parameter search ---- */

/* unusedFov, W, H and unused are not read. */
STCRYN_API double getScoreTwoFEOneSense_STCRyn(double cx, double cy, double radius, int W, int H,
                                               double unusedFov, const double* points1,
                                               int count, const double* points2, int unused);

/* Returns the kept score; picture 1 stays at yaw, pitch and roll 0. */
STCRYN_API double getBestParameters2FE_STCRyn(double cx, double cy, double radius, int W, int H,
                                              const double* pointsA1, int countA,
                                              const double* pointsA2, int countA2,
                                              const double* pointsB2, int countB2,
                                              const double* pointsB1, int countB, int forceLens,
                                              double lensFov, int findPitch, int findRoll,
                                              double* fovOut, RynOrientation* orientationOut,
                                              ProgressCallback progress, void* user,
                                              const unsigned char* cancel);

/* ---- Three-shot fisheye parameter search ---- */
/* Sets 1, 2 and 3 pair pictures 1-2, 2-3 and 3-1; picture 1 stays at 0, 0, 0. */

STCRYN_API void getBestParameters3FE_STCRyn(
    double cx, double cy, double radius, int W, int H, const double* set1Picture1, int set1Count,
    const double* set1Picture2, int set1Count2, const double* set2Picture2, int set2Count,
    const double* set2Picture3, int set2Count2, const double* set3Picture3, int set3Count,
    const double* set3Picture1, int set3Count2, int forceLens, double lensFov, int findPitch,
    int findRoll, double* fovOut, RynOrientation* orientation2Out,
    RynOrientation* orientation3Out, ProgressCallback progress, void* user,
    const unsigned char* cancel);

STCRYN_API void getBestParameters3FER_STCRyn(
    double cx, double cy, double radius, int W, int H, const double* set1Picture1, int set1Count,
    const double* set1Picture2, int set1Count2, const double* set2Picture2, int set2Count,
    const double* set2Picture3, int set2Count2, const double* set3Picture3, int set3Count,
    const double* set3Picture1, int set3Count2, int forceLens, double lensFov, int findPitch,
    int findRoll, double* fovOut, RynOrientation* orientation2Out,
    RynOrientation* orientation3Out, ProgressCallback progress, void* user,
    const unsigned char* cancel);

/* ---- Fisheye row chain search ---- */
/* pairs has n entries for a full circle, n - 1 otherwise; returns the final score. */

STCRYN_API double getBestParametersFEOneSense_STCRyn(
    double cx, double cy, double radius, int W, int H, const RynPicturePairPoints* pairs, int n,
    int full360, double* fovOut, RynOrientation* orientationsOut, int forceLens, double lensFov,
    int findPitch, int findRoll, double* closingYawOut, ProgressCallback progress, void* user,
    const unsigned char* cancel);

STCRYN_API double getBestParametersFEROneSense_STCRyn(
    double cx, double cy, double radius, int W, int H, const RynPicturePairPoints* pairs, int n,
    int full360, double* fovOut, RynOrientation* orientationsOut, int forceLens, double lensFov,
    int findPitch, int findRoll, double* closingYawOut, ProgressCallback progress, void* user,
    const unsigned char* cancel);

/* ---- Fisheye fine tuning ---- */
/* orientations holds the previous, current and next pictures; it is restored before return. */

STCRYN_API void tuneOSFE_STCRyn(const unsigned char* previous, const unsigned char* current,
                                const unsigned char* next, double cx, double cy, double radius,
                                int W, int H, double weightPrevious, double weightNext,
                                int wholeOverlap, double lensFov, RynOrientation* orientations,
                                RynOrientation* orientationOut, void* reserved,
                                ProgressCallback progress, void* user,
                                const unsigned char* cancel);

STCRYN_API void tuneOSFER_STCRyn(const unsigned char* previous, const unsigned char* current,
                                 const unsigned char* next, double cx, double cy, double radius,
                                 int W, int H, double weightPrevious, double weightNext,
                                 int wholeOverlap, double lensFov, RynOrientation* orientations,
                                 RynOrientation* orientationOut, ProgressCallback progress,
                                 void* user, const unsigned char* cancel);

/* ---- Panorama caps ---- */

/* Cuts a zenith (bottom = 0) or nadir cap picture into a strip of the panorama;
 * transparency receives one byte per strip pixel, 255 where no cap shows. */
STCRYN_API bool createCap_STCRyn(int panoramaWidth, int panoramaHeight, const unsigned char* cap,
                                 int capWidth, int capHeight, double capAngle, double rotation,
                                 int bottom, int keyColour, unsigned char* output,
                                 unsigned char* transparency, int* stripWidth, int* stripHeight,
                                 ProgressCallbackPercentFirst progress, void* user,
                                 const unsigned char* cancel);

/* ---- Image-circle detection ---- */

/* Works on a copy no larger than maxW x maxH; mode non-zero lets the circle leave the frame.
 * Returns true also when cancelled. */
STCRYN_API bool detectCircle_STCRyn(const unsigned char* src, int W, int H, int maxW, int maxH,
                                    int mode, double* cx, double* cy, double* r,
                                    ProgressCallback cb, void* user, const unsigned char* cancel);

/* ---- Annular optics ---- */

/* Returns true also when cancelled; false only for an unknown optic kind or a missing size. */
STCRYN_API bool unwrap_STCRyn(int opticKind, const unsigned char* source, int W, int H, double cx,
                              double cy, double radius, double startAngle, unsigned char* out,
                              int* outW, int* outH, ProgressCallback progress, void* user,
                              const unsigned char* cancel);

/* fixed non-zero derives the rows from the optic kind and size without reading the strip. */
STCRYN_API void getVerticalCrop_STCRyn(int opticKind, const unsigned char* strip, int W, int H,
                                       int fixed, int* top, int* bottom);

/* ---- Photo tools ---- */

/* Cylindrical strip of an ordinary photograph. */
STCRYN_API bool unwrapPhoto_STCRyn(const unsigned char* photo, int W, int H, double hfov,
                                   unsigned char* strip, int* outW, int* outH,
                                   ProgressCallbackPercentFirst progress, void* user,
                                   const unsigned char* cancel);

STCRYN_API void getUnwrapMask_STCRyn(int W, int H, double hfov, int outW, int outH,
                                     unsigned char* mask);

/* Stretches each channel of the picture in place, judged on the masked pixels. */
STCRYN_API void equalizeHistogram_STCRyn(unsigned char* picture, const unsigned char* mask, int W,
                                         int H, int unused);

/* colourTables receives 3 x 256 bytes mapping the picture's channels towards the reference's. */
STCRYN_API void matchHistogram_STCRyn(const unsigned char* picture,
                                      const unsigned char* reference, int width, int height,
                                      unsigned char* colourTables);

/* angle in radians, counter-clockwise on the screen. */
STCRYN_API void rotatePoint_STCRyn(int x, int y, int W, int H, double angle, int* outX,
                                   int* outY);

/* angle in radians, counter-clockwise on the screen; a null output only answers the size. */
STCRYN_API void rotateImage_STCRyn(const unsigned char* picture, int W, int H, int bytesPerPixel,
                                   double angle, unsigned char* out, int* outW, int* outH);

/* amount is a single-precision float, so it fills one 4-byte slot. */
STCRYN_API void sharpenImage_STCRyn(const unsigned char* picture, int W, int H, float amount,
                                    int threshold, unsigned char* out);

/* ---- Cube faces ---- */

/* face 0..5: front, right, back, left, top, bottom; a null output only answers the edge size. */
STCRYN_API void getCubicFace_STCRyn(const unsigned char* panorama, int Wp, int Hp, double hfov,
                                    double vfov, double pitch, int face, unsigned char* out,
                                    int* size, int reserved1, int reserved2, int reserved3);

STCRYN_API bool unwrapCubic_STCRyn(const unsigned char* picture, int W, int H, double fov,
                                   int face, unsigned char* out, int* Wp, int* Hp,
                                   unsigned char* mask, ProgressCallback progress, void* user,
                                   const unsigned char* cancel);

#ifdef __cplusplus
}
#endif

#endif /* STITCHERRYN_H */
