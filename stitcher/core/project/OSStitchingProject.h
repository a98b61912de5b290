// An annular project: one picture taken through a panoramic mirror or lens
// optic, the whole panorama lying in a ring around the picture's centre.
// Nothing is matched; the stitching run unwraps the ring into a strip and
// mirrors the strip as asked. The project has no lens settings.
#pragma once

#include <memory>

#include "core/project/SourceImage.h"
#include "core/project/StitchingProject.h"

namespace ryn::stitcher {

class OSStitchingProject : public StitchingProject {
 public:
  // The optic chosen in the optic window: 0, 2, 3, 4 or 5.
  explicit OSStitchingProject(int opticType);
  ~OSStitchingProject() override;

  int GetOpticType() const { return opticType_; }

  int GetImageCount() const override { return picture_ ? 1 : 0; }
  String GetImageName(int index) const override;
  // Replaces the picture; the index is not used. A file that cannot be read
  // leaves the previous picture in place and gives 2. A new picture forgets
  // the ring and both mirrors.
  int SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels = {}) override;
  bool IsFull360() const override { return true; }
  // The picture as read, colour-corrected when a parameter is not 0.5; the
  // index is not used.
  unsigned char* GetImageRGB(int index, unsigned char* buffer) override;
  // The size as read, reading the picture first when needed; 0 without one.
  int GetWidth() const override;
  int GetHeight() const override;
  int GetSourceWidth() const override { return GetWidth(); }
  int GetSourceHeight() const override { return GetHeight(); }
  void LoadSettings() override {}
  void SaveSettings() override {}

  // Reads the picture unless its pixels are held; false without a picture.
  bool Load();
  // The pixels as read, owned by the project; null when they cannot be read.
  const unsigned char* GetPixels();
  void ReleasePixels();

  // The picture changed: the ring, the crop and the result go.
  virtual void OnImageChanged();

  // The ring as the unwrap takes it: centre, radius and a start angle in
  // degrees added to every column's direction. Every output may be null.
  bool GetDonut(double* centerX, double* centerY, double* radius, double* angle) const;
  void SetDonut(double centerX, double centerY, double radius, double angle);
  bool HasDonut() const { return ringSet_; }

  // Mirrors of the unwrapped strip; changing them forgets nothing.
  bool GetFlipHorizontal() const { return mirrorHorizontal_; }
  bool GetFlipVertical() const { return mirrorVertical_; }
  void ToggleFlipHorizontal() { mirrorHorizontal_ = !mirrorHorizontal_; }
  void ToggleFlipVertical() { mirrorVertical_ = !mirrorVertical_; }

  // Clamped to 0 to 1; forgets nothing. Indexes outside 0 to 6 are ignored
  // and read as 0.5.
  void SetColorParameter(int index, double value);
  double GetColorParameter(int index) const;

 private:
  int opticType_;
  std::unique_ptr<SourceImage> picture_;
  bool ringSet_ = false;
  double ring_[4] = {0, 0, 0, 0};
  bool mirrorHorizontal_ = false;
  bool mirrorVertical_ = false;
  ColorParameters colors_;
};

}  // namespace ryn::stitcher
