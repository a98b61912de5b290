// Lens score of a row of pictures and a single overlap measurement, both on
// pictures of three bytes per pixel.
#include "kafre.h"
#include "kafre_overlap_aligner.h"

#include <vector>

extern "C" void getLensScore(const unsigned char* const* pictures, int w, int h, double hfov,
                             int closedRing, int n, double* score, double* correction) {
  const int pairs = closedRing != 0 ? n : n - 1;
  if (pairs < 1 || w <= 0) {
    // Nothing to measure: no overlap agrees, and no angle was found.
    *score = 0.0;
    *correction = hfov * n;
    return;
  }
  // Every picture of a ring takes part in two pairs; its grey and edge images
  // are the same both times.
  std::vector<kafre::AlignerPicture> prepared;
  prepared.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) prepared.push_back(kafre::prepareAlignerPicture(pictures[i], w, h, 3));

  const kafre::AlignerBand band{h * 10 / 100, w * 5 / 100, w * 90 / 100, h - h * 5 / 100,
                                h + h * 5 / 100};
  double scoreSum = 0.0;
  double angleSum = 0.0;
  for (int i = 0; i < pairs; ++i) {
    const kafre::OverlapAligner aligner(1, prepared[i], prepared[(i + 1) % n], w, h);
    const kafre::AlignerResult r = aligner.measure(band);
    scoreSum += r.score;
    angleSum += r.width * hfov / w;
  }
  const double mean = scoreSum / pairs;
  *score = mean < 0 ? 0.0 : mean;
  *correction = hfov * n - angleSum;
}

extern "C" int getOverlapParameters(int mode, const unsigned char* picture1,
                                    const unsigned char* picture2, int w, int h, int xFrom,
                                    int xTo, int yFrom, int yTo, int* overlapWidth,
                                    int* verticalCandidate) {
  const kafre::AlignerPicture p1 = kafre::prepareAlignerPicture(picture1, w, h, 3);
  const kafre::AlignerPicture p2 = kafre::prepareAlignerPicture(picture2, w, h, 3);
  const kafre::OverlapAligner aligner(mode, p1, p2, w, h);
  const kafre::AlignerResult r = aligner.measure({h * 15 / 100, xFrom, xTo, yFrom, yTo});
  *overlapWidth = r.width;
  *verticalCandidate = r.y;
  return 1;
}
