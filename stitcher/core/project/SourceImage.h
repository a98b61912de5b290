// The pictures a project holds. Each knows the file it comes from, reads it
// only when its pixels are asked for and were not handed to it with the file,
// and keeps them in one orientation at a time: turning drops the pixels as
// read, asking for those again drops the turned copy, and after
// ReleasePixels the next request reads the file again.
//
// Pixel buffers are packed rows of blue, green, red, top row first.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "stitcherRyn.h"
#include "vcl/SysUtils.h"

namespace ryn::stitcher {

// A matched or control point: x, then y, in pixels of the picture as the
// project turns it.
struct MatchPoint {
  double x;
  double y;
};
static_assert(sizeof(MatchPoint) == 2 * sizeof(double), "the row searches read points as pairs of doubles");
using MatchPointList = std::vector<MatchPoint>;

// Yaw, pitch and roll in degrees.
using Orientation = RynOrientation;

// Colour parameters: 0 to 1 each, 0.5 meaning no change.
enum ColorParameterIndex {
  ColorContrast = 0,
  ColorBrightness = 1,
  ColorSaturation = 2,
  ColorGamma = 3,
  ColorRed = 4,
  ColorGreen = 5,
  ColorBlue = 6,
};
constexpr int kColorParameterCount = 7;
using ColorParameters = std::array<double, kColorParameterCount>;

// The pixels a picture's file gives, already in memory where the file was
// made (a resized working copy is written from them): handed to the picture
// they spare reading the file back.
struct PicturePixels {
  std::unique_ptr<unsigned char[]> data;
  int width = 0;
  int height = 0;
};

// Parameters outside 0 to 1 stop at the nearer end (NaN at 0).
double ClampColorParameter(double value);
bool AreColorParametersNeutral(const ColorParameters& parameters);
// AdjustColorsRGB with a picture's seven parameters, or a plain copy when
// they are all 0.5 (which the correction leaves unchanged anyway); `target`
// may be the source, null allocates.
unsigned char* ApplyColorParameters(const unsigned char* source, int width, int height,
                                    const ColorParameters& parameters, unsigned char* target);

// A fisheye shot or a cube face.
class SourceImage {
 public:
  SourceImage(const String& path, const String& displayName);
  virtual ~SourceImage();
  SourceImage(const SourceImage&) = delete;
  SourceImage& operator=(const SourceImage&) = delete;

  // Reads the file unless pixels are held already; false when it cannot be
  // read, with the reason in LoadFailure. Memory refused for the pixels
  // throws std::bad_alloc here and in every request for pixels below.
  bool Load();
  // Holds `pixels` as if Load had read them from the file, which they must
  // match; the file is still what ReleasePixels falls back on. Pixels
  // without a size, or a picture that holds pixels already, take nothing.
  void TakePixels(PicturePixels pixels);
  // Why the last Load failed, in words for the user ("no such file", "the
  // file is cut off", ...); empty after a load that worked.
  const String& LoadFailure() const { return loadFailure_; }
  // Size as read from the file, reading it first when no pixels are held;
  // 0 when it cannot be read.
  int GetWidth();
  int GetHeight();
  const String& GetName() const { return displayName_; }
  const String& GetPath() const { return path_; }

  // The picture turned by `turn` clockwise quarter turns, then mirrored;
  // owned by the picture and valid until the next request for pixels. An
  // existing copy is turned further rather than read again. Null when the
  // file cannot be read.
  const unsigned char* GetRGB(int turn, bool mirrorHorizontal, bool mirrorVertical);
  // The picture as read, owned by the picture; null when it cannot be read.
  const unsigned char* GetOriginalRGB();
  void ReleasePixels();

  // Indexes outside 0 to 6 are ignored and read as 0.5.
  void SetColorParameter(int index, double value);
  double GetColorParameter(int index) const;
  const ColorParameters& GetColorParameters() const { return colors_; }

 protected:
  // Called whenever the turned copy is made, replaced or dropped.
  virtual void TurnedCopyChanged() {}
  // Size of the turned copy as it is now.
  int TurnedWidth() const { return turn_ % 2 ? height_ : width_; }
  int TurnedHeight() const { return turn_ % 2 ? width_ : height_; }

 private:
  String path_;
  String displayName_;
  String loadFailure_;
  std::unique_ptr<unsigned char[]> pixels_;
  std::unique_ptr<unsigned char[]> turned_;
  int width_ = 0;
  int height_ = 0;
  int turn_ = 0;
  bool mirrorHorizontal_ = false;
  bool mirrorVertical_ = false;
  ColorParameters colors_;
};

// A picture of a one-row project: besides its pixels it carries the match
// points with its two neighbours, its orientation and a number that stays
// its own while the row is reordered.
class ORSourceImage : private SourceImage {
 public:
  ORSourceImage(const String& path, const String& displayName);
  ~ORSourceImage() override;

  using SourceImage::GetHeight;
  using SourceImage::GetName;
  using SourceImage::GetOriginalRGB;
  using SourceImage::GetPath;
  using SourceImage::GetWidth;
  using SourceImage::Load;
  using SourceImage::LoadFailure;
  using SourceImage::TakePixels;

  int GetId() const { return id_; }
  // Turned and mirrored as asked, colour-corrected when a parameter is not
  // 0.5; the corrected copy is kept until the colours or the turn change.
  const unsigned char* GetRGB(int turn, bool mirrorHorizontal, bool mirrorVertical);
  void ReleasePixels();

  void SetColorParameter(int index, double value);
  using SourceImage::GetColorParameter;

  // Points on this picture that match points on the previous (left) or the
  // next (right) picture. The lists are copies; a negative count stores none.
  void SetLeftMatches(const MatchPoint* points, int count);
  void SetRightMatches(const MatchPoint* points, int count);
  // False when the list is not set; otherwise copies it into `points` when
  // one is given.
  bool GetLeftMatches(MatchPointList* points) const;
  bool GetRightMatches(MatchPointList* points) const;
  bool HasLeftMatches() const { return leftSet_; }
  bool HasRightMatches() const { return rightSet_; }
  int GetLeftMatchCount() const { return leftSet_ ? static_cast<int>(left_.size()) : 0; }
  int GetRightMatchCount() const { return rightSet_ ? static_cast<int>(right_.size()) : 0; }
  void ClearLeftMatches();
  void ClearRightMatches();

  void SetParameters(double yaw, double pitch, double roll);
  bool GetParameters(Orientation* orientation) const;
  bool HasParameters() const { return orientationSet_; }
  void ClearParameters() { orientationSet_ = false; }

 private:
  void TurnedCopyChanged() override { corrected_.reset(); }

  std::unique_ptr<unsigned char[]> corrected_;
  bool leftSet_ = false;
  bool rightSet_ = false;
  MatchPointList left_;
  MatchPointList right_;
  bool orientationSet_ = false;
  Orientation orientation_{0, 0, 0};
  int id_;
};

}  // namespace ryn::stitcher
