// The runs of pictures taken in one row around the camera: fisheye pictures
// used in a row (one image circle for all of them) and ordinary rectilinear
// pictures. Both match the overlaps, search the orientations and the lens,
// optionally fine-tune each picture against its neighbours, and blend the
// band of rows the pictures cover.
#pragma once

#include <functional>
#include <vector>

#include "core/project/SourceImage.h"
#include "core/stitching/RowLoop.h"
#include "core/stitching/StitchingThread.h"

namespace ryn::stitcher {

class ORStitchingProject;
class SigmaORStitchingProject;
class StandardORStitchingProject;

// What the two rows share: the tuning walk and the panorama over the band
// of rows the pictures cover.
class RowStitchingThread : public StitchingThread {
 protected:
  RowStitchingThread(ORStitchingProject* project, int steps) : StitchingThread(steps), row_(project) {}

  // Tunes picture k + 1 between its neighbours for k = 0 to n - 2; `tune`
  // gets k, the three pictures (no next one at the end of a partial row)
  // and a copy of orientations k to k + 2 of `o` (n + 1 entries, the last
  // being the closing slot).
  using TuneStep = std::function<void(int k, const unsigned char* previous, const unsigned char* current,
                                      const unsigned char* next, Orientation* local)>;
  void TuningWalk(std::vector<Orientation>& o, const TuneStep& tune);

  // The lens and layer calls of one kind of row.
  struct RowLens {
    bool rectilinear;
    double fov;
    std::function<void(const Orientation&, int* first, int* last)> rowRange;
    std::function<void(int* panoW, int* panoH)> size;
    std::function<void(const unsigned char* picture, const Orientation&, unsigned char* result, unsigned char* weights,
                       int panoW, int panoH, int row0, int row1)>
        blend;
  };
  void CreateRowPanorama(const RowLens& lens);

 private:
  ORStitchingProject* row_;
};

class SigmaORStitchingThread : public RowStitchingThread {
 public:
  SigmaORStitchingThread(SigmaORStitchingProject* project, int steps);

  void DetectCircle();
  void FindMatches();
  void FindParameters();
  void CreatePanorama();

  // The part of the matching panorama a picture straight ahead covers
  // without gaps: columns x0..x1 and rows y0..y1, both ends included, of a
  // panoW x panoH panorama of `fov` degrees.
  struct MatchWindow {
    double fov = 0;
    int panoW = 0, panoH = 0;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
  };
  MatchWindow GetMatchWindow(const unsigned char* firstPicture);
  // The picture unwrapped with alpha into the window (Width x Height x 4).
  void UnwrapMatchWindow(const unsigned char* picture, const Orientation& orientation, const MatchWindow& window,
                         unsigned char* out);
  // Matched window pixels into picture pixels.
  MatchPointList MatchesToPhotoPoints(const int* xs, const int* ys, int count, const MatchWindow& window,
                                      const Orientation& orientation);

 protected:
  void RunStages() override;

 private:
  SigmaORStitchingProject* project_;
};

class StandardORStitchingThread : public RowStitchingThread {
 public:
  StandardORStitchingThread(StandardORStitchingProject* project, int steps);

  void DetectLens();
  void FindMatches();
  void FindParameters();
  void CreatePanorama();

  // One scan of fields of view from `from` to `to` in steps of `step` on
  // strips of size x size pixels: the best lens score and its field of
  // view, reporting from pf to pt percent. With `scores`, every score is
  // kept in scan order.
  void ScanLensRange(int size, double from, double to, double step, double* bestFov, double* bestScore, int pf, int pt,
                     std::vector<double>* scores = nullptr);

 protected:
  void RunStages() override;

 private:
  // A row as one search places it: the lens, the orientations (n + 1, the
  // last being picture 0 met again at the closing yaw) and the closing yaw.
  struct Placement {
    double hfov = 0, closingYaw = 0;
    std::vector<Orientation> o;
  };
  // The row searched from `records` with the pitch search as given and the
  // user's other settings, placed again with other lenses where its turn
  // is not closed, and tuned when fine tuning is on; false when no lens
  // closes the turn. Records `fromPictures` place the pairs where the
  // pictures meet: the row is not tuned, and its turn is closed as near
  // to 360 degrees as the lens can bring it.
  bool PlaceRow(const std::vector<RynPicturePairPoints>& records, bool findPitch, Placement& placed,
                bool fromPictures = false);
  void StorePlacement(const Placement& placed);
  // The row `placed` from the match lists (two per overlap) closed in pitch
  // and roll where its pictures meet, searched again from their points
  // while they show a pair meeting elsewhere along the turn; the last
  // closing, whose orientations `placed` then holds when its fit settled.
  RowLoop::Closing CloseWherePicturesMeet(std::vector<MatchPointList> lists, Placement& placed);

  StandardORStitchingProject* project_;
};

}  // namespace ryn::stitcher
