/*
 * Shared helpers for the editor: saturating number conversion and rounding, slicing folders out of
 * '/' paths, creating and emptying folder trees, 2D and 3D geometry, colour packing and RGB
 * picture resampling. Most functions stand alone. The rounding helpers underlie colour packing,
 * JPEG quality and resampling, and WrapCoordinates keeps the resampler's 4 x 4 neighbourhood
 * inside the source picture. Pictures are packed 3 bytes per pixel without row padding, except in
 * FadeToWhite, which takes a row stride.
 */
#include "Helpers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "text/Ascii.h"

namespace ryn::roomsmith {

// Unlike a plain cast this never has undefined behaviour: 2.9 gives 2, -2.9 gives -2, 3e9 gives
// INT32_MAX and NaN gives 0.
std::int32_t TruncToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

// Rounds half away from zero. For 2.5, t = 2 and TruncToInt(3.0) = 3 differs, so the result is 3;
// for -2.5 it is -3; for 2.4, TruncToInt(2.9) = 2 keeps 2.
std::int32_t RoundToInt(float value) {
  const double x = value;
  if (x > 0) {
    const std::int32_t t = TruncToInt(x);
    return TruncToInt(x + 0.5) == t ? t : (t == INT32_MAX ? t : t + 1);
  }
  const std::int32_t t = TruncToInt(x);
  return TruncToInt(x - 0.5) == t ? t : (t == INT32_MIN ? t : t - 1);
}

// The next power of two when n is at least 80% of it, else the one below: 110 gives 128, 100 gives
// 64 (100 < 102.4), and anything below 2 gives 1.
int RoundToPowerOfTwo(int n) {
  if (n < 2) return 1;
  long long p = 1;
  while (p < n) p <<= 1;
  if (n >= 0.8 * static_cast<double>(p)) return p > INT_MAX ? INT_MAX : static_cast<int>(p);
  return static_cast<int>(p / 2);
}

// Replaces only the first match, with ASCII case folding: ("PLAN.RSM", ".rsm", ".bak") gives
// "PLAN.bak". An empty or longer pattern returns the text unchanged.
std::string ReplaceNoCase(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string result(text);
  if (pattern.empty() || pattern.size() > text.size()) return result;
  auto lower = [](char c) { return text::ToLower(c); };
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < pattern.size() && same; ++k) same = lower(text[i + k]) == lower(pattern[k]);
    if (same) return result.replace(i, pattern.size(), replacement);
  }
  return result;
}

namespace {

// Positions of every '/' in the path, first to last.
std::vector<std::size_t> Slashes(std::string_view path) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == '/') at.push_back(i);
  return at;
}

// Returns the `count` folders before the last '/', joined by '/', without a trailing slash. For
// "/a/b/c/f.x" with count 1 this is "c", with count 2 "b/c"; with fewer than count + 1 slashes
// there is nothing.
std::optional<std::string> LastComponents(std::string_view path, std::size_t count) {
  const auto at = Slashes(path);
  if (at.size() < count + 1) return std::nullopt;
  const std::size_t from = at[at.size() - 1 - count] + 1;
  return std::string(path.substr(from, at.back() - from));
}

}  // namespace

std::optional<std::string> GetLastFolder(std::string_view path) {
  const auto at = Slashes(path);
  if (at.empty()) return std::nullopt;
  if (at.size() == 1) return at[0] >= 1 ? std::string(path.substr(1, at[0] - 1)) : std::string();
  return LastComponents(path, 1);
}

std::optional<std::string> GetLastTwoFolders(std::string_view path) { return LastComponents(path, 2); }
std::optional<std::string> GetLastThreeFolders(std::string_view path) { return LastComponents(path, 3); }

// For "/a/b/c.txt" this gives "b/c". When there is no dot after the last slash, the text ends at
// that slash, so "/a/b/c" gives only "b".
std::optional<std::string> GetFolderAndStem(std::string_view path) {
  const auto at = Slashes(path);
  if (at.size() < 2) return std::nullopt;
  const std::size_t from = at[at.size() - 2] + 1;
  const std::size_t dot = path.find_last_of('.');
  const std::size_t to = dot != std::string_view::npos && dot > at.back() ? dot : at.back();
  return std::string(path.substr(from, to - from));
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

bool CreatePathFolders(std::string_view path) {
  bool ok = true;
  // Starting at index 1 skips a leading root '/'. Only the prefixes before each '/' are created,
  // so the part after the last slash is treated as a file name. A failure other than EEXIST sets
  // the result to false but does not stop the loop.
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string prefix(path.substr(0, i));
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) ok = false;
  }
  return ok;
}

int DeleteFolderTree(std::string_view folderIn) {
  std::string folder(folderIn);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return -1;
  // Returns 1 when the folder has been emptied and -1 when it cannot be opened or at the first
  // failure. Subfolders are removed; the folder itself stays.
  int result = 1;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsDotEntry(entry->d_name)) continue;
    const std::string full = folder + "/" + entry->d_name;
    struct stat info {};
    // Links are removed, never followed: emptying a folder must not reach outside it.
    if (::lstat(full.c_str(), &info) != 0) { result = -1; break; }
    if (S_ISDIR(info.st_mode)) {
      if (DeleteFolderTree(full) != 1 || ::rmdir(full.c_str()) != 0) { result = -1; break; }
    } else if (::unlink(full.c_str()) != 0) {
      result = -1;
      break;
    }
  }
  ::closedir(dir);
  return result;
}

std::string RelativeToExeFolder(std::string_view fullPath, std::string_view exeFolder) {
  // The compare is an exact, case-sensitive prefix compare; a path outside the folder comes back
  // whole.
  if (!exeFolder.empty() && fullPath.size() >= exeFolder.size() && fullPath.substr(0, exeFolder.size()) == exeFolder)
    return std::string(fullPath.substr(exeFolder.size()));
  return std::string(fullPath);
}

std::string ExeFolder() {
  char buffer[PATH_MAX];
  // readlink does not add a terminator, so the string is built from the returned length. The
  // folder keeps its trailing '/', and "./" is the fallback.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/') + 1);
}

std::string RelativeToExeFolder(std::string_view fullPath) { return RelativeToExeFolder(fullPath, ExeFolder()); }

double Distance(float x1, float y1, float x2, float y2) {
  // The differences are taken in float and the squares in double.
  const float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

double DistanceInt(int x1, int y1, int x2, int y2) {
  // The differences are taken in double, so extreme int coordinates cannot overflow.
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Boxes that only touch count as overlapping.
bool BoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  return std::max(x1, x2) >= std::min(x3, x4) && std::max(x3, x4) >= std::min(x1, x2) &&
         std::max(y1, y2) >= std::min(y3, y4) && std::max(y3, y4) >= std::min(y1, y2);
}

}  // namespace

bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  if (!BoxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
  const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  // Parallel and collinear segments are never reported as intersecting.
  if (d == 0) return false;
  const double na = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
  const double nb = (x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3);
  // na and nb both zero means the two segments start at the same point: (0,0)-(1,0) and
  // (0,0)-(0,1) give d = 1 and na = nb = 0, so false. Segments that share any other end still
  // count.
  if (na == 0 && nb == 0) return false;
  const double ua = na / d, ub = nb / d;
  return ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1;
}

bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double& x, double& y, bool within) {
  const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
  const double na = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
  const double nb = (x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3);
  if (d == 0 || (na == 0 && nb == 0)) return false;
  // Without `within`, the infinite lines are intersected.
  if (within) {
    if (!BoxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
    const double ua = na / d, ub = nb / d;
    if (ua < 0 || ua > 1 || ub < 0 || ub > 1) return false;
  }
  x = x1 + (x2 - x1) * na / d;
  y = y3 + (y4 - y3) * nb / d;
  return true;
}

// Gives the angle from f to t around v, from 0 to 2π. With v at the origin and f = (1,0), t =
// (0,1) gives acos(0) = π/2, and the positive cross product turns this into 3π/2; t = (0,-1) stays
// π/2. A zero-length arm stays zero and gives π/2.
double AngleAtVertex(double fx, double fy, double vx, double vy, double tx, double ty) {
  double ux = fx - vx, uy = fy - vy, wx = tx - vx, wy = ty - vy;
  Normalize2D(ux, uy);
  Normalize2D(wx, wy);
  double k = ux * wx + uy * wy;
  // Rounding can carry the dot product of parallel vectors just past +-1.
  if (k > 1 && k < 1.000000001) k = 1;
  if (k < -1 && k > -1.000000001) k = -1;
  k = std::clamp(k, -1.0, 1.0);
  const double a = std::acos(k);
  return ux * wy > wx * uy ? 2 * M_PI - a : a;
}

// The coordinates come as x1, x2, y1, y2. A zero-length segment returns true and leaves x, y and t
// untouched. t is set even when it falls outside 0..1. A maxDistance of 0 or less switches the
// distance test off. On success x and y become the foot of the perpendicular.
bool ProjectPointOnSegment(double x1, double x2, double y1, double y2, double maxDistance, double& x, double& y,
                           double& t) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared == 0) return true;
  t = ((x - x1) * dx + (y - y1) * dy) / lengthSquared;
  if (t < 0 || t > 1) return false;
  const double fx = x1 + dx * t, fy = y1 + dy * t;
  if (maxDistance > 0 && std::hypot(x - fx, y - fy) > maxDistance) return false;
  x = fx;
  y = fy;
  return true;
}

void Normalize2D(double& x, double& y) {
  const double length = std::sqrt(x * x + y * y);
  if (length == 0) return;
  x /= length;
  y /= length;
}

void NormalizeVec3(Vec3& v) {
  const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (length == 0) return;
  v.x = static_cast<float>(v.x / length);
  v.y = static_cast<float>(v.y / length);
  v.z = static_cast<float>(v.z / length);
}

// This is the cross product of q-p and r-q, not normalised: its length is twice the triangle's
// area and its sign follows the winding.
Vec3 TriangleNormal(const Vec3& p, const Vec3& q, const Vec3& r) {
  const Vec3 a{q.x - p.x, q.y - p.y, q.z - p.z}, b{r.x - q.x, r.y - q.y, r.z - q.z};
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void MultiplyMatrix3(const float a[9], const float b[9], float out[9]) {
  // The row-major product goes to a temporary first, so `out` may be the same array as a or b.
  float result[9];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      result[row * 3 + col] =
          a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
  std::memcpy(out, result, sizeof result);
}

// The rows are affine: z is the translation.
void TransformPoint2D(const Vec3& row0, const Vec3& row1, float& x, float& y) {
  const float nx = row0.x * x + row0.y * y + row0.z;
  const float ny = row1.x * x + row1.y * y + row1.z;
  x = nx;
  y = ny;
}

void WrapCoordinates(int& x, int& y, int width, int height) {
  // A full modulo: pictures of one or two pixels would otherwise read
  // outside themselves with a single-period wrap.
  if (width > 0) x = ((x % width) + width) % width;
  if (height > 0) y = ((y % height) + height) % height;
}

std::vector<std::array<Vec4, 4>> BuildShadowVolumeQuads(const std::vector<Edge3>& edges, float lx, float ly, float lz,
                                                         float lw) {
  std::vector<std::array<Vec4, 4>> quads;
  quads.reserve(edges.size());
  for (const Edge3& e : edges) {
    // Each edge gives b, a and then a and b pushed away from the light as points with w = 0
    // (direction p*lw - l). With lw = 0 both take the light's reversed direction.
    quads.push_back({Vec4{e.b.x, e.b.y, e.b.z, 1}, Vec4{e.a.x, e.a.y, e.a.z, 1},
                     Vec4{e.a.x * lw - lx, e.a.y * lw - ly, e.a.z * lw - lz, 0},
                     Vec4{e.b.x * lw - lx, e.b.y * lw - ly, e.b.z * lw - lz, 0}});
  }
  return quads;
}

void CloseIndexCycle(RoomCycle& cycle) {
  // The first index is repeated at the end to close the loop; an empty cycle stays empty.
  if (!cycle.empty()) cycle.push_back(cycle.front());
}

RoomCycleList CopyCycleList(const RoomCycleList& list) { return list; }

std::uint32_t Vec3ToColor(Vec3& v) {
  v.x = std::clamp(v.x, 0.0f, 1.0f);
  v.y = std::clamp(v.y, 0.0f, 1.0f);
  v.z = std::clamp(v.z, 0.0f, 1.0f);
  const auto channel = [](float c) { return static_cast<std::uint32_t>(TruncToInt(c * 255.0f)); };
  return channel(v.x) | channel(v.y) << 8 | channel(v.z) << 16;
}

Vec3 ColorToVec3(std::uint32_t colour) {
  // This is 1/255, which undoes the packing.
  const float scale = 0.003921569f;
  return {(colour & 0xFF) * scale, ((colour >> 8) & 0xFF) * scale, ((colour >> 16) & 0xFF) * scale};
}

namespace {

double Cube(double s) { return s > 0 ? s * s * s : 0.0; }

// A cubic B-spline kernel: t = 0 weighs (8 - 4)/6 = 2/3 and t = ±1 weighs 1/6. The four taps sum
// to 1, so flat areas keep their value.
float SplineWeight(double t) {
  return static_cast<float>((Cube(t + 2) - 4 * Cube(t + 1) + 6 * Cube(t) - 4 * Cube(t - 1)) / 6);
}

void Resample(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination, int width,
              int height, bool swap) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
  for (int k = 0; k < height; ++k) {
    // Destination pixel k maps to source k * sourceHeight / height. Halving 100 rows sends row 10
    // to source row 20 with dy = 0.
    const double fy = static_cast<double>(k) * sourceHeight / height;
    const int iy = static_cast<int>(fy);
    const double dy = fy - iy;
    for (int j = 0; j < width; ++j) {
      const double fx = static_cast<double>(j) * sourceWidth / width;
      const int ix = static_cast<int>(fx);
      const double dx = fx - ix;
      double sum[3] = {0, 0, 0};
      for (int m = -1; m <= 2; ++m) {
        for (int i = -1; i <= 2; ++i) {
          int sx = ix + i, sy = iy + m;
          WrapCoordinates(sx, sy, sourceWidth, sourceHeight);
          const float weight = SplineWeight(i - dx) * SplineWeight(dy - m);
          // After wrapping, sx and sy lie inside the source, so the read stays within it.
          const std::uint8_t* pixel = source + (static_cast<std::size_t>(sy) * sourceWidth + sx) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += weight * pixel[c];
        }
      }
      std::uint8_t* out = destination + (static_cast<std::size_t>(k) * width + j) * 3;
      for (int c = 0; c < 3; ++c)
        out[swap ? 2 - c : c] = static_cast<std::uint8_t>(std::clamp(RoundToInt(static_cast<float>(sum[c])), 0, 255));
    }
  }
}

}  // namespace

void ResampleImage(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination,
                   int width, int height) {
  Resample(source, sourceWidth, sourceHeight, destination, width, height, false);
}

void ResampleImageSwapRB(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination,
                         int width, int height) {
  // When the destination is the same size or up to 4 pixels smaller on each side, the top-left
  // block is copied with red and blue exchanged instead of being resampled: 100 x 100 to 97 x 98
  // only crops.
  const bool nearlySame = width <= sourceWidth && width >= sourceWidth - 4 && height <= sourceHeight &&
                          height >= sourceHeight - 4 && width > 0 && height > 0;
  if (!nearlySame) {
    Resample(source, sourceWidth, sourceHeight, destination, width, height, true);
    return;
  }
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* in = source + static_cast<std::size_t>(k) * sourceWidth * 3;
    std::uint8_t* out = destination + static_cast<std::size_t>(k) * width * 3;
    for (int j = 0; j < width; ++j) {
      out[j * 3] = in[j * 3 + 2];
      out[j * 3 + 1] = in[j * 3 + 1];
      out[j * 3 + 2] = in[j * 3];
    }
  }
}

// A compression of 0.25 gives quality 75; the result stays within 0..100.
int JpegQualityFromCompression(float c) { return std::clamp(RoundToInt(100.0f - 100.0f * c), 0, 100); }

void FadeToWhite(std::uint8_t* pixels, int width, int height, int rowStride, float f) {
  // f = 0 leaves the pixels as they are and f = 1 makes them white. With f = 0.5 a byte of 100
  // gives 127.5 + 50 = 177.5, truncated to 177.
  const float white = f * 255.0f, keep = 1.0f - f;
  for (int k = 0; k < height; ++k) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(k) * rowStride;
    for (int i = 0; i < width * 3; ++i)
      row[i] = static_cast<std::uint8_t>(std::clamp(TruncToInt(white + keep * row[i]), 0, 255));
  }
}

}  // namespace ryn::roomsmith
