// Closing a full row's loop in pitch and roll.
//
// The search places each picture against its predecessor alone, in steps of
// half a degree, and the closing pair in yaw alone: the pitch and roll it
// finds wander along a row, and a full turn ends up to several degrees off
// the first picture it meets again, which a level row shows as a horizon
// climbing along the panorama and dropping at the seam. Picture 0 keeps the
// search's anchor and every picture its yaw; the searched pitches and rolls
// of the others are fitted to the matches of every pair together, the
// closing pair included, so that the turn meets itself.
#pragma once

#include <vector>

#include "core/project/SourceImage.h"
#include "stitcherRyn.h"

namespace ryn::stitcher {

class RowLoop {
 public:
  // The pairs' matches of `records` (n records for n pictures) with the
  // row's lens; `pitch` and `roll` say which angles were searched.
  RowLoop(int W, int H, double hfov, const std::vector<RynPicturePairPoints>& records, bool pitch, bool roll);

  // Fits the searched angles of pictures 1 to n - 1 of o (n + 1 entries,
  // the last being picture 0 met again); false when the fit does not
  // settle, and then nothing is changed.
  bool Close(std::vector<Orientation>& o) const;

 private:
  std::vector<double> Pack(const std::vector<Orientation>& o) const;
  void Unpack(const std::vector<double>& x, std::vector<Orientation>& o) const;
  std::vector<double> Residuals(const std::vector<double>& x, const std::vector<Orientation>& searched) const;

  bool pitch_, roll_;
  std::vector<std::vector<double>> here_, next_;
};

}  // namespace ryn::stitcher
