// Closing a full row's loop in pitch and roll.
//
// The search places each picture against its predecessor alone, in steps of
// half a degree, and the closing pair in yaw alone: the pitch and roll it
// finds wander along a row, and a full turn ends up to several degrees off
// the first picture it meets again, which a level row shows as a horizon
// climbing along the panorama and dropping at the seam. Every picture keeps
// its yaw; the searched pitches and rolls are fitted to the matches of every
// pair together, the closing pair included, so that the turn meets itself.
// Picture 0 is fitted too: the search holds it level, but held by hand it
// was as little level as the others, and the whole ring would lean with
// it; what the matches leave loose is settled by a pull towards level on
// every picture alike.
//
// A pair's matches may be false: the matching keeps at most six a pair, and
// on a row of field and sky whole pairs come out locked onto the wrong
// stripe of a field or the wrong stretch of skyline. Such a pair pulls its
// two pictures apart, and where two pairs are false the pictures between
// them are held by nothing. So pairs whose matches stay far from what the
// rest of the turn says are weighed down, and every seam is then looked at
// in the pictures themselves: a pair whose seam the pictures show out of
// place is placed in height by the pictures instead of by its matches. A
// false pair's yaw came from the same false matches, and on a row of field
// and sky three false pairs of eight are no rarity: the search then chains
// the row degrees off along the turn, and a lens chosen to close the turn
// makes the wrong steps add up to 360. The fit moves no yaw, so such a row
// is not soundly closed unless the pictures show every doubted pair's seam
// where its yaws put it; where they show it elsewhere, even far from its
// yaws, the caller can search the row again from where they meet.
#pragma once

#include <functional>
#include <vector>

#include "core/project/SourceImage.h"
#include "stitcherRyn.h"

namespace ryn::stitcher {

class RowLoop {
 public:
  // Picture i as the project holds it (W x H x 3 bytes, blue first), or
  // null when it cannot be read; the pointer must stay valid while the
  // fit runs.
  using Pictures = std::function<const unsigned char*(int index)>;

  // The pairs' matches of `records` (n records for n pictures) with the
  // row's lens; `pitch` and `roll` say which angles were searched.
  RowLoop(int W, int H, double hfov, const std::vector<RynPicturePairPoints>& records, bool pitch, bool roll);

  // What closing a turn came to.
  struct Closing {
    // Whether the fit settled; then `o` holds its orientations (n + 1).
    bool fitted = false;
    std::vector<Orientation> o;
    // Whether every pair is placed along the turn: by its matches where
    // nothing doubts them, otherwise by the pictures meeting where the
    // yaws put them.
    bool sound = false;
    // Whether the pictures show some pair meeting elsewhere along the turn
    // than its yaws put it.
    bool misplaced = false;
    // The doubted pairs the pictures show nowhere: held by nothing but
    // their neighbours and the pull towards level.
    std::vector<int> unheld;
    // For each pair, where its two pictures meet as the pictures show it,
    // as points of the two; empty where they cannot be compared.
    std::vector<MatchPointList> seenHere, seenNext;
  };

  // Fits the searched angles of o (n + 1 entries, the last being picture 0
  // met again). Without pictures the seams are judged by the matches alone,
  // and a row with a doubted pair is not sound.
  Closing Close(const std::vector<Orientation>& o, const Pictures& pictures = {}) const;

  // How far from where the pictures meet the orientations o put the row's
  // seams: the sum over the pairs of how far across and up they are off,
  // in degrees, each at most kUnseenMisfit, which is also what a seam the
  // pictures cannot show within reach counts.
  double Misfit(const std::vector<Orientation>& o, const Pictures& pictures) const;

 private:
  // One pair's points as camera rays (left, up, forward; unit length),
  // three doubles a point, with the weight of the pair in the fit.
  struct Pair {
    std::vector<double> here, next;
    double weight = 1;
  };

  bool Fit(const std::vector<Pair>& pairs, const std::vector<Orientation>& searched, std::vector<double>& x) const;
  std::vector<double> Residuals(const std::vector<Pair>& pairs, const std::vector<double>& x,
                                const std::vector<Orientation>& searched) const;
  double PairRms(const Pair& pair, int i, const std::vector<Orientation>& o) const;
  std::vector<double> Pack(const std::vector<Orientation>& o) const;
  void Unpack(const std::vector<double>& x, std::vector<Orientation>& o) const;
  std::vector<double> Rays(const double* points, int count) const;
  static bool Repeats(const RynPicturePairPoints& r);

  int W_, H_;
  double hfov_, f_;
  bool pitch_, roll_;
  std::vector<Pair> matched_;
  // Whether the matching made up some of a pair's points.
  std::vector<bool> filledUp_;
};

}  // namespace ryn::stitcher
