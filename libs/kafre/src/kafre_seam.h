// Pieces of seam correction that tests check on their own.
#pragma once

namespace kafre {

// Columns x0..x1 of the middle row where two layers overlap.
struct Seam {
  bool found = false;
  int x0 = 0, x1 = -1;
};

// The overlap that starts at or after fromColumn: from the first column where
// both coverage bytes are 255 to the column before the next one where they differ.
Seam findSeam(const unsigned char* p, const unsigned char* q, int w, int h, int fromColumn);

// The gamma (0.1, 0.15, ... 3.0) that makes p's grey closest to q's over the
// seam's columns and the middle 80 % of the rows; -1 for an empty band.
double seamGamma(const unsigned char* p, const unsigned char* q, int w, int h, int x0, int x1);

// entry i = trunc(255 x (i / 255)^gamma)
void buildGammaTable(double gamma, unsigned char table[256]);

// For every column, the distance to the nearest marked column with the row
// wrapping around; -1 everywhere when no column is marked.
void wrappedDistances(const unsigned char* marked, int w, int* out);

}  // namespace kafre
