// The pictures of a stitched project laid out by hand on a strip of
// equirectangular panorama: one record per picture in loop order, and for a
// full turn a closing copy of the first picture after the last one. A record
// keeps its picture's orientation, its rectangle in a small preview
// panorama and the picture warped into that rectangle. The chain keeps the
// rules of manual aligning (angle limits, overlap limits, the anchored first
// picture, the closing copy), carries the following pictures along when one
// moves, and composes the view from the previews, overlaid or merged.
#pragma once

#include <memory>
#include <vector>

#include "stitcherRyn.h"

namespace ryn::stitcher {

class StitchingProject;
class AligningChain;

// Where a point lies against a record's rectangle.
struct AligningZones {
  bool inside = false;
  bool nearLeft = false, nearTop = false, nearRight = false, nearBottom = false;
};

class AligningImage {
 public:
  AligningImage(AligningChain& chain, int index, AligningImage* previous);
  virtual ~AligningImage();
  AligningImage(const AligningImage&) = delete;
  AligningImage& operator=(const AligningImage&) = delete;

  RynOrientation GetOrientation() const { return {yaw_, pitch_, roll_}; }
  // Stores without any rule (the reset of the aligning windows).
  void AssignOrientation(double yaw, double pitch, double roll);
  int Index() const { return index_; }
  AligningImage* Previous() const { return previous_; }
  // The copy of the first picture that closes a full turn.
  bool IsClosingCopy() const;

  void UpdateBounds();
  void UpdatePreview();
  RynRect GetBounds() const { return bounds_; }
  // One step of composing the view: view holds the rectangle's rows top
  // first, 3 bytes a pixel; coverage one byte a pixel.
  void DrawInto(unsigned char* view, unsigned char* coverage, const RynRect& viewRect, bool merge);
  AligningZones TestZones(int x, int y) const;

  // k: 0 contrast, 1 brightness, 2 saturation, 3 gamma, 4 red, 5 green,
  // 6 blue; 0 to 1 with 0.5 neutral, kept by the project.
  void SetColorParameter(int k, double value);
  double GetColorParameter(int k) const;
  void ResetColorParameters();

  const unsigned char* Preview() const { return preview_.data(); }
  const unsigned char* PreviewMask() const { return mask_.data(); }
  void MarkGeometryDirty() { geometryDirty_ = true; }

 protected:
  void Store(double yaw, double pitch, double roll);
  int PictureIndex() const;

  AligningChain& chain_;
  int index_;
  AligningImage* previous_;
  double yaw_ = 0, pitch_ = 0, roll_ = 0;
  bool geometryDirty_ = true;
  bool previewDirty_ = true;

 private:
  std::vector<unsigned char> source_;
  RynRect bounds_{0, 0, 0, 0};
  int firstColumn_ = 0, lastColumn_ = 0;
  std::vector<unsigned char> preview_;
  std::vector<unsigned char> mask_;
};

// A picture of a one-row project.
class AligningSORImage : public AligningImage {
 public:
  AligningSORImage(AligningChain& chain, int index, AligningImage* previous);
  // Applies the rules and, in a locked chain, carries the following pictures
  // rigidly; false (and nothing changed anywhere) when a rule refuses.
  bool SetOrientation(double yaw, double pitch, double roll, bool force);
};

// A shot of a two- or three-shot fisheye project.
class AligningFEImage : public AligningImage {
 public:
  AligningFEImage(AligningChain& chain, int index, AligningImage* previous);
  void SetOrientation(double yaw, double pitch, double roll);

 private:
  bool busy_ = false;
};

class AligningChain {
 public:
  AligningChain();
  ~AligningChain();
  AligningChain(const AligningChain&) = delete;
  AligningChain& operator=(const AligningChain&) = delete;

  // A one-row project gets a chain of AligningSORImage records, a fisheye
  // project one of AligningFEImage records.
  void BeginAligningChain(StitchingProject* project);
  void EndAligningChain();
  bool IsFisheyeChain() const { return fisheyeChain_; }

  double GetChainLensAngle() const { return lensAngle_; }
  void SetChainLensAngle(double angle);
  int GetChainPanoramaHeight() const { return panoramaHeight_; }
  void SetChainPanoramaHeight(int height);
  // Clamped into the chain; null without records.
  AligningImage* GetChainImage(int i) const;
  int IndexOfChainImage(const AligningImage* record) const;
  int ChainCount() const { return static_cast<int>(images_.size()); }
  RynRect GetChainExtent();
  AligningImage* HitTestChain(int x, int y, AligningImage* current);
  // The view rectangle into buffer: rows top first, 3 bytes a pixel.
  void RenderChain(unsigned char* buffer, int left, int top, int right, int bottom, bool merge);

  bool chainLocked = true;

  // --- what the records read ---
  StitchingProject* Project() const { return project_; }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }
  int PictureCount() const;
  bool UsesFisheye() const { return fisheye_; }
  bool UsesConverter() const { return converter_; }
  const double* Circle() const { return circle_; }
  const double* CosLon() const { return cosLon_.data(); }
  const double* SinLon() const { return sinLon_.data(); }
  const double* CosLat() const { return cosLat_.data(); }
  const double* SinLat() const { return sinLat_.data(); }
  bool Building() const { return building_; }

 private:
  StitchingProject* project_ = nullptr;
  std::vector<std::unique_ptr<AligningImage>> images_;
  int panoramaHeight_ = -1;
  std::vector<double> cosLon_, sinLon_, cosLat_, sinLat_;
  double lensAngle_ = 0;
  bool fisheyeChain_ = false;
  bool fisheye_ = false;
  bool converter_ = false;
  double circle_[3] = {};
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool building_ = false;
};

// The rotations of the aligning rules, in radians: roll, then pitch, then
// yaw; un-rotating goes back the other way.
void RotateVector(double& x, double& y, double& z, double yaw, double pitch, double roll);
void UnrotateVector(double& x, double& y, double& z, double yaw, double pitch, double roll);

}  // namespace ryn::stitcher
