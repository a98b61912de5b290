// Internals of the fisheye fast preview that the fine tuning and the tests reach.
#pragma once

namespace stitcherRyn {

// Grey-level preview panoramas of two bytes per pixel (coverage, first source
// byte), as the two grey-level exports render them. With a column mask only
// the columns it marks non-zero are rendered; the others stay 0, 0.
void greyPreviewFE(const unsigned char* source, double cx, double cy, double radius, int width,
                   int height, const double* cosLon, const double* sinLon, const double* cosLat,
                   const double* sinLat, double lensFov, double yaw, double pitch, double roll,
                   unsigned char* out, int panoW, int panoH,
                   const unsigned char* columns = nullptr);
void greyPreviewFER(const unsigned char* source, double cx, double cy, double radius, int width,
                    int height, const double* cosLon, const double* sinLon, const double* cosLat,
                    const double* sinLat, double lensFov, double yaw, double pitch, double roll,
                    unsigned char* out, int panoW, int panoH,
                    const unsigned char* columns = nullptr);

// The module's azimuth tables (2001 entries each).
const double* fastAzimuthCos();
const double* fastAzimuthSin();

}  // namespace stitcherRyn
