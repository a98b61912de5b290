// Free functions every model and view of the floor plan editor shares:
// rounding, '/'-separated data paths, plane geometry and colour conversion.
// They keep no state; nothing here knows about windows or OpenGL.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ryn::roomsmith {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A run of point indices around one face of the sketch, closed implicitly
// (the last index joins the first).
using RoomCycle = std::vector<std::int32_t>;
using RoomCycleList = std::vector<RoomCycle>;

// Nearest integer, halves away from zero. Every other float-to-integer
// conversion of the editor truncates toward zero (TruncToInt).
std::int32_t RoundToInt(float x);
// Truncation toward zero that saturates instead of overflowing: values come
// from documents and must never reach undefined conversions.
std::int32_t TruncToInt(double x);

// Smallest power of two p >= n, halved when n is below 0.8 p (1 for n < 2).
int RoundToPowerOfTwo(int n);

// Case-insensitive replacement of the first occurrence of pattern.
std::string ReplaceNoCase(std::string_view text, std::string_view pattern, std::string_view replacement);

// Paths of the data folder, components separated by '/'. Each answers
// nothing when the path has too few separators.
std::optional<std::string> GetLastFolder(std::string_view path);
std::optional<std::string> GetLastTwoFolders(std::string_view path);
std::optional<std::string> GetLastThreeFolders(std::string_view path);
// "folder/name" without the extension.
std::optional<std::string> GetFolderAndStem(std::string_view path);
bool IsDotEntry(std::string_view name);
// Creates every folder the path names before its last '/'; existing ones stay.
bool CreatePathFolders(std::string_view path);
// Empties the folder (it stays itself): 1 when everything went, -1 on the first failure.
int DeleteFolderTree(std::string_view folder);
// The part of fullPath below the program folder, as documents store data
// paths. A path outside that folder comes back whole.
std::string RelativeToExeFolder(std::string_view fullPath, std::string_view exeFolder);
std::string RelativeToExeFolder(std::string_view fullPath);
// The executable's folder with a trailing '/'.
std::string ExeFolder();

// Plane geometry on floats, worked in double.
double Distance(float x1, float y1, float x2, float y2);
double DistanceInt(int x1, int y1, int x2, int y2);
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y, bool within);
// Angle from (first - vertex) to (third - vertex), in [0, 2 pi).
double AngleAtVertex(double fx, double fy, double vx, double vy, double tx, double ty);
bool ProjectPointOnSegment(double x1, double x2, double y1, double y2, double maxDistance, double& x, double& y,
                           double& t);
void Normalize2D(double& x, double& y);
void NormalizeVec3(Vec3& v);
Vec3 TriangleNormal(const Vec3& p, const Vec3& q, const Vec3& r);
void MultiplyMatrix3(const float a[9], const float b[9], float out[9]);
void TransformPoint2D(const Vec3& row0, const Vec3& row1, float& x, float& y);
void WrapCoordinates(int& x, int& y, int width, int height);

// Shadow volume sides: for each edge A-B a quad B, A (w 1) and the two
// ends pushed away from the light (A w - light, B w - light, w 0).
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vec4&, const Vec4&) = default;
};
struct Edge3 {
  Vec3 a, b;
};
std::vector<std::array<Vec4, 4>> BuildShadowVolumeQuads(const std::vector<Edge3>& edges, float lx, float ly, float lz,
                                                         float lw);

// Appends the cycle's first index at its end.
void CloseIndexCycle(RoomCycle& cycle);
RoomCycleList CopyCycleList(const RoomCycleList& list);

// Colour values are 0x00BBGGRR.
std::uint32_t Vec3ToColor(Vec3& v);  // clamps v to [0, 1] in place
Vec3 ColorToVec3(std::uint32_t colour);

// Cubic B-spline resampling of 3-byte pixels, rows without padding; edges wrap.
void ResampleImage(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination,
                   int width, int height);
// The same with the first and third byte of each pixel swapped; a
// destination at most 4 pixels smaller than the source is a plain copy.
void ResampleImageSwapRB(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination,
                         int width, int height);
// JPEG quality of a compression value c (0 best .. 1 smallest): 100 - 100 c, rounded, within 0..100.
int JpegQualityFromCompression(float c);

// Fades rows of 24-bit pixels toward white by f (0 unchanged, 1 white).
void FadeToWhite(std::uint8_t* pixels, int width, int height, int rowStride, float f);

}  // namespace ryn::roomsmith
