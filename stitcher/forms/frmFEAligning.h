// Manual aligning of two or three fisheye shots: the shots on the panorama
// strip and four fixed thumbnails to pick them (the first shot again at the
// end, where the turn closes).
#pragma once

#include "AligningForm.h"

class TfrmFEAligning : public TAligningForm {
 public:
  explicit TfrmFEAligning(TComponent* AOwner);

  // Opens the window for a two- or three-shot fisheye project and returns at once.
  void Execute(ryn::stitcher::StitchingProject* project);
  void ImageThumbClick(TObject* Sender);
  void CentreThumbnails(TObject* Sender);

  TPanel* PanelThumbBorders[4] = {};
  TImage* ImageThumbs[4] = {};
  TLabel* LabelThumbs[4] = {};
  TPanel* PanelThumbStrip = nullptr;

 protected:
  void SetLensRange() override;
  double ProjectLensValue() const override;
  void BuildThumbnails() override;
  void MarkThumbnail(ryn::stitcher::AligningImage* record) override;
  bool MoveSelection(const RynOrientation& o) override;
  void ResetAligning() override;
  void WriteBack() override;
  void GoBack() override;
  int HelpTopic() const override { return 23; }
};

extern TfrmFEAligning* frmFEAligning;
