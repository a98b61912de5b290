// The overlap aligner: how many columns of the right edge of picture 1 show the
// same scene as the left edge of picture 2, and how far picture 2 is shifted
// up or down, by correlating strips of grey values and of edge images.
#pragma once

#include "kafre_grey.h"

#include <cstddef>
#include <vector>

namespace kafre {

// Grey values of one picture and their edge image. A picture that takes part
// in two measurements (a ring of pictures) is prepared once.
struct AlignerPicture {
  GreyPicture grey;
  std::vector<unsigned char> edge;
};

// bytesPerPixel 3 or 4 converts to grey (the coverage byte of the 4-byte form
// is skipped); 1 takes the buffer as grey, without copying it.
AlignerPicture prepareAlignerPicture(const unsigned char* picture, int w, int h, int bytesPerPixel);

// A search band: rows left out at top and bottom, overlap widths and vertical
// candidates, all inclusive. Candidate y stands for a shift of y - height:
// picture 2 row r shows what picture 1 row r - (y - height) shows.
struct AlignerBand {
  int margin;
  int xFrom, xTo;
  int yFrom, yTo;
};

struct AlignerResult {
  int width = 0;
  int y = -1;
  double score = -1.0;
};

// Steps of the measurement, on the scores of the width candidates in order.
// Five-tap Gaussian of sigma 1 over positions 2 .. n - 4.
std::vector<double> smoothScores(const std::vector<double>& scores);
// Positions 3 .. n - 5 strictly above both neighbours.
std::vector<int> peakPositions(const std::vector<double>& scores);
// The last candidate within tolerance of the best; scores must not be empty.
size_t chooseCandidate(const std::vector<double>& scores, double tolerance);

class OverlapAligner {
 public:
  // mode 1 smooths the first-pass scores and accepts a 0.02 tolerance, any
  // other non-zero mode the tolerance alone, 0 neither.
  OverlapAligner(int mode, const AlignerPicture& picture1, const AlignerPicture& picture2, int w,
                 int h);

  AlignerResult measure(const AlignerBand& band) const;

  // Normalised cross-correlation of the right strip of picture 1 of width x
  // with the left strip of picture 2, rows set by candidate y; -1 for a strip
  // that is empty or larger than the pictures.
  double stripScore(int x, int y, int margin, bool edges) const;

 private:
  int mode_;
  const AlignerPicture& p1_;
  const AlignerPicture& p2_;
  int w_, h_;
};

// The same correlation over two rectangles given by their top-left corners,
// used by the overlap estimate of the matching engine as well: each pixel
// contributes its deviation from its rectangle's mean, truncated to an integer.
// Returns -2 when the denominator is 0 (the caller decides what that means).
double truncatedCorrelation(const unsigned char* a, int aLeft, int aTop,
                            const unsigned char* b, int bLeft, int bTop, int stride, int columns,
                            int rows);
inline constexpr double kFlatStrips = -2.0;

}  // namespace kafre
