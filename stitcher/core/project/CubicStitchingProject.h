// A cube project: six ready-made square cube faces of one size, taken with a
// rectilinear lens of known focal length. Nothing is matched; the stitching
// run projects each face into the panorama. Faces are never turned.
#pragma once

#include <array>
#include <memory>

#include "core/project/SourceImage.h"
#include "core/project/StitchingProject.h"

namespace ryn::stitcher {

class CubicStitchingProject : public StitchingProject {
 public:
  static constexpr int kFaceCount = 6;

  CubicStitchingProject();
  ~CubicStitchingProject() override;

  int GetImageCount() const override;
  String GetImageName(int index) const override;
  // Whether face 0 to 5 holds a picture.
  bool HasFace(int face) const { return Face(face) != nullptr; }
  // Face 0 to 5, replacing the face there: 2 for another number or a file
  // that cannot be read, 1 for a picture that is not square or whose size
  // differs from another face held. Nothing derived is forgotten.
  int SetImage(const String& displayName, const String& filePath, int face, PicturePixels pixels = {}) override;
  bool IsFull360() const override { return true; }
  // The face as read, colour-corrected when a parameter is not 0.5; null for
  // a face outside 0 to 5 or an empty one.
  unsigned char* GetImageRGB(int face, unsigned char* buffer) override;
  int GetWidth() const override { return GetSourceWidth(); }
  int GetHeight() const override { return GetSourceHeight(); }
  // Size of the first face held; 0 when none.
  int GetSourceWidth() const override;
  int GetSourceHeight() const override;
  // The focal length alone, under its own name.
  void LoadSettings() override;
  void SaveSettings() override;

  // Colours of a face held; a change forgets the result and the crop.
  void SetColorParameter(int face, int index, double value);
  double GetColorParameter(int face, int index) const;
  // Millimetres on 36 mm film; the stitched result stays.
  void SetFocalLength(double millimetres) { focalLength_ = millimetres; }
  double GetFocalLength() const { return focalLength_; }
  double FocalLengthToHFOV(double millimetres) const;
  void ReleasePixels();

 private:
  SourceImage* Face(int face) const;

  std::array<std::unique_ptr<SourceImage>, kFaceCount> faces_;
  double focalLength_ = 18.0;
};

}  // namespace ryn::stitcher
