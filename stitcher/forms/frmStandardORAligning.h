// Manual aligning of a one-row project (ordinary lens, or fisheye in one
// row): the pictures on the panorama strip, a thumbnail strip to pick them,
// and a lock that carries the following pictures along.
#pragma once

#include <memory>

#include "AligningForm.h"

namespace ryn::stitcher {
class ORImageList;
class ORImageItem;
}  // namespace ryn::stitcher

class TfrmStandardORAligning : public TAligningForm {
 public:
  explicit TfrmStandardORAligning(TComponent* AOwner);
  ~TfrmStandardORAligning() override;

  // Opens the window for a one-row project and returns at once.
  void Execute(ryn::stitcher::StitchingProject* project);
  void ThumbnailSelected(const std::vector<ryn::stitcher::ORImageItem*>& items);
  ryn::stitcher::ORImageList* Strip() const { return strip_.get(); }

 protected:
  void ReleaseAligning() override;
  void SetLensRange() override;
  double ProjectLensValue() const override;
  double LensAngleOf(double value) const override;
  double LensValueOf(double angle) const override;
  void BuildThumbnails() override;
  void MarkThumbnail(ryn::stitcher::AligningImage* record) override;
  bool MoveSelection(const RynOrientation& o) override;
  void ResetAligning() override;
  void WriteBack() override;
  void AfterFailedRun() override;
  void GoBack() override;
  int HelpTopic() const override { return 10; }

 private:
  std::unique_ptr<ryn::stitcher::ORImageList> strip_;
  bool lockBeforeRun_ = true;
};

extern TfrmStandardORAligning* frmStandardORAligning;
