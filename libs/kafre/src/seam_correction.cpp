// Seam correction: each layer gets the gamma that makes it look most like its
// neighbour in their overlap, and the corrected and uncorrected colours are
// blended by distance to the seams so that no step is left.
//
// A corrected copy of a layer is its colours through one gamma table, with
// the coverage byte of every seam column set to 1 as a mark. Instead of
// building those copies we keep the table and the seam's columns: a pixel is
// marked when it lies in a corrected seam's columns or when the layer itself
// holds a coverage byte of 1 there (which a copy would carry over). The
// distance to the nearest mark of a row is the same for every row that has no
// such byte, so it is computed once per column and only recomputed for rows
// that do.
#include "kafre_frame.h"
#include "kafre_seam.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kafre {

namespace {

constexpr int kMark = 1;

struct IdentityTable {
  unsigned char v[256];
  constexpr IdentityTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<unsigned char>(i);
  }
};
constexpr IdentityTable kIdentityTable;

inline const unsigned char* pixelAt(const unsigned char* layer, int w, int x, int y) {
  return layer + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
}

}  // namespace

Seam findSeam(const unsigned char* p, const unsigned char* q, int w, int h, int fromColumn) {
  Seam seam;
  if (w <= 0 || h <= 0 || fromColumn < 0) return seam;
  const int y = h / 2;
  int x = fromColumn;
  while (x < w && !(pixelAt(p, w, x, y)[0] == 255 && pixelAt(q, w, x, y)[0] == 255)) ++x;
  if (x >= w) return seam;
  const int first = x;
  for (++x; x < w; ++x) {
    if (pixelAt(p, w, x, y)[0] != pixelAt(q, w, x, y)[0]) {
      seam.found = true;
      seam.x0 = first;
      seam.x1 = x - 1;
      return seam;
    }
  }
  // An overlap running off the right edge has no closing column: not a seam.
  return seam;
}

void buildGammaTable(double gamma, unsigned char table[256]) {
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<unsigned char>(
        static_cast<int>(255.0 * std::pow(i * 0.00392156862745098, gamma)));
  }
}

double seamGamma(const unsigned char* p, const unsigned char* q, int w, int h, int x0, int x1) {
  const int firstRow = h * 10 / 100;
  int lastRow = h - h * 10 / 100;
  // Below ten rows the band would end past the last row.
  if (lastRow > h - 1) lastRow = h - 1;
  if (lastRow < firstRow || x1 < x0) return -1.0;

  const int columns = x1 - x0 + 1;
  const int rows = lastRow - firstRow + 1;
  // Grey of the neighbour once; the corrected layer's grey depends on the gamma.
  std::vector<int> greyQ(static_cast<size_t>(columns) * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const unsigned char* qp = pixelAt(q, w, x0 + c, firstRow + r);
      greyQ[static_cast<size_t>(r) * columns + c] = (qp[1] + qp[2] + qp[3]) / 3;
    }
  }
  const double count = static_cast<double>(columns) * rows;

  double bestLikeness = -1.0;
  double bestGamma = -1.0;
  unsigned char table[256];
  for (double gamma = 0.1; gamma <= 3.0; gamma += 0.05) {
    buildGammaTable(gamma, table);
    long long sum = 0;
    for (int r = 0; r < rows; ++r) {
      const unsigned char* pp = pixelAt(p, w, x0, firstRow + r);
      const int* gq = greyQ.data() + static_cast<size_t>(r) * columns;
      for (int c = 0; c < columns; ++c, pp += 4) {
        const int g = (table[pp[1]] + table[pp[2]] + table[pp[3]]) / 3;
        const int d = g - gq[c];
        sum += d < 0 ? -d : d;
      }
    }
    const double likeness = 255.0 - static_cast<double>(sum) / count;
    if (likeness > bestLikeness) {
      bestLikeness = likeness;
      bestGamma = gamma;
    }
  }
  return bestGamma;
}

void wrappedDistances(const unsigned char* marked, int w, int* out) {
  for (int x = 0; x < w; ++x) out[x] = INT_MAX;
  // Two laps in each direction reach every column from the nearest mark on
  // either side, across the wrap from column w - 1 to column 0.
  int last = -1;
  for (int i = 0; i < 2 * w; ++i) {
    const int x = i < w ? i : i - w;
    if (marked[x]) last = i;
    if (last >= 0 && i - last < out[x]) out[x] = i - last;
  }
  last = -1;
  for (int i = 2 * w - 1; i >= 0; --i) {
    const int x = i < w ? i : i - w;
    if (marked[x]) last = i;
    if (last >= 0 && last - i < out[x]) out[x] = last - i;
  }
  for (int x = 0; x < w; ++x) {
    if (out[x] == INT_MAX) out[x] = -1;
  }
}

namespace {

// A seam whose gamma was found: the layer's colours through table, marked
// over columns x0..x1. An uncorrected seam has the identity table and no
// column marks.
struct Correction {
  bool marked = false;
  int x0 = 0, x1 = -1;
  unsigned char table[256];

  Correction() { std::memcpy(table, kIdentityTable.v, sizeof table); }
  bool covers(int x) const { return marked && x >= x0 && x <= x1; }
};

Correction correctionFor(const unsigned char* p, const unsigned char* q, int w, int h,
                         const Seam& seam) {
  Correction c;
  if (!seam.found) return c;
  const double gamma = seamGamma(p, q, w, h, seam.x0, seam.x1);
  if (gamma < 0) return c;
  c.marked = true;
  c.x0 = seam.x0;
  c.x1 = seam.x1;
  buildGammaTable(gamma, c.table);
  return c;
}

// Distances to the marks of one correction for every column of a row: the
// column marks alone when the row holds no coverage byte of 1, else the column
// marks plus those bytes.
class RowDistances {
 public:
  RowDistances(const Correction& c, int w)
      : w_(w), columnMarks_(w), column_(w), row_(w), rowMarks_(w) {
    for (int x = 0; x < w; ++x) columnMarks_[x] = c.covers(x) ? 1 : 0;
    wrappedDistances(columnMarks_.data(), w, column_.data());
  }

  // strayRow: coverage bytes of the layer whose copy carries the marks, or
  // null when that row holds no byte equal to 1.
  const int* forRow(const unsigned char* strayRow) {
    if (strayRow == nullptr) return column_.data();
    for (int x = 0; x < w_; ++x) {
      rowMarks_[x] = (columnMarks_[x] || strayRow[static_cast<size_t>(x) * 4] == kMark) ? 1 : 0;
    }
    wrappedDistances(rowMarks_.data(), w_, row_.data());
    return row_.data();
  }

 private:
  int w_;
  std::vector<unsigned char> columnMarks_;
  std::vector<int> column_, row_;
  std::vector<unsigned char> rowMarks_;
};

bool rowHasMarkByte(const unsigned char* row, int w) {
  for (int x = 0; x < w; ++x) {
    if (row[static_cast<size_t>(x) * 4] == kMark) return true;
  }
  return false;
}

// For every column of a row, the table that maps a colour byte of a covered
// pixel to its blended value. Within one row the weight depends on the column
// only, so each column's 256 outcomes are worked out once instead of once per
// pixel; the arithmetic is the same, so are the bytes.
class ColumnTables {
 public:
  explicit ColumnTables(int w) : blendTables_(static_cast<size_t>(w) * 256), tables_(w) {}

  // inSeam(x) names the table of a marked column; weight(x) the blend weight
  // elsewhere; blend(weight, v) the blended byte.
  template <class InSeam, class Weight, class Blend>
  void build(int w, InSeam inSeam, Weight weight, Blend blend) {
    for (int x = 0; x < w; ++x) {
      if (const unsigned char* t = inSeam(x)) {
        tables_[x] = t;
        continue;
      }
      const double e = weight(x);
      unsigned char* t = blendTables_.data() + static_cast<size_t>(x) * 256;
      for (int v = 0; v < 256; ++v) t[v] = blend(e, v);
      tables_[x] = t;
    }
  }

  const unsigned char* const* tables() const { return tables_.data(); }

 private:
  std::vector<unsigned char> blendTables_;
  std::vector<const unsigned char*> tables_;
};

// The weight of the far seam's side at column x, from the distances to the
// nearest mark of the near seam and of the far seam: all far when the row has
// no near mark, all near when it has no far mark.
auto blendWeight(const int* dNear, const int* dFar) {
  return [dNear, dFar](int x) {
    if (dNear[x] < 0) return 1.0;
    if (dFar[x] < 0) return 0.0;
    return static_cast<double>(dNear[x]) / static_cast<double>(dNear[x] + dFar[x]);
  };
}

// An uncovered pixel keeps its colours; one whose coverage byte is the mark
// takes the marking copy's, through markTable; the others go through their
// column's table.
inline void blendPixel(const unsigned char* src, unsigned char* dst, const unsigned char* markTable,
                       const unsigned char* columnTable) {
  dst[0] = src[0];
  const unsigned char* t = src[0] == 0 ? kIdentityTable.v : src[0] == kMark ? markTable : columnTable;
  dst[1] = t[src[1]];
  dst[2] = t[src[2]];
  dst[3] = t[src[3]];
}

}  // namespace

}  // namespace kafre

using kafre::Correction;
using kafre::RowDistances;

extern "C" int seamCorrection(unsigned char* picture1, const unsigned char* picture2, int w, int h,
                              StepProgressCallback progress, void* user, const int* cancel) {
  constexpr int kTotal = 15;
  const kafre::Seam seam1 = kafre::findSeam(picture1, picture2, w, h, 0);
  const Correction c1 = kafre::correctionFor(picture1, picture2, w, h, seam1);
  kafre::reportStep(progress, user, 1, kTotal);
  if (kafre::stopRequested(cancel)) return 2;

  kafre::Seam seam2;
  if (seam1.found) seam2 = kafre::findSeam(picture1, picture2, w, h, seam1.x1 + 1);
  const Correction c2 = kafre::correctionFor(picture1, picture2, w, h, seam2);
  kafre::reportStep(progress, user, 2, kTotal);
  if (kafre::stopRequested(cancel)) return 2;

  const size_t rowBytes = static_cast<size_t>(w) * 4;
  const size_t layerBytes = rowBytes * static_cast<size_t>(h);
  // Every byte is written before it is read: no need to clear 4 bytes a pixel.
  std::unique_ptr<unsigned char[]> blended(new unsigned char[layerBytes]);
  RowDistances dist1(c1, w), dist2(c2, w);
  const long long pixelsPerStep = static_cast<long long>(w) * h / 12;
  long long counter = 0;
  int step = 2;

  auto inSeam = [&](int x) -> const unsigned char* {
    if (c1.covers(x)) return c1.table;
    if (c2.covers(x)) return c2.table;
    return nullptr;
  };
  auto blend = [&](double e, int v) {
    return static_cast<unsigned char>(static_cast<int>(e * c2.table[v] + (1.0 - e) * c1.table[v]));
  };
  // Rows whose picture holds no coverage byte of 1 all share these tables.
  kafre::ColumnTables plainRows(w), strayRow(w);
  plainRows.build(w, inSeam, kafre::blendWeight(dist1.forRow(nullptr), dist2.forRow(nullptr)), blend);

  for (int y = 0; y < h; ++y) {
    const unsigned char* src = picture1 + rowBytes * y;
    unsigned char* dst = blended.get() + rowBytes * y;
    const unsigned char* const* tables = plainRows.tables();
    // Both copies are copies of picture 1, so they carry the same stray marks.
    if (kafre::rowHasMarkByte(src, w)) {
      strayRow.build(w, inSeam, kafre::blendWeight(dist1.forRow(src), dist2.forRow(src)), blend);
      tables = strayRow.tables();
    }
    for (int x = 0; x < w; ++x, src += 4, dst += 4) {
      kafre::blendPixel(src, dst, c1.table, tables[x]);
      if (++counter >= pixelsPerStep) {
        counter = 0;
        kafre::reportStep(progress, user, ++step, kTotal);
        if (kafre::stopRequested(cancel)) return 2;
      }
    }
  }

  std::memcpy(picture1, blended.get(), layerBytes);
  kafre::reportStep(progress, user, kTotal, kTotal);
  return 1;
}

extern "C" int seamCorrectionGeneric(unsigned char* const* pictures, int n, int w, int h,
                                     StepProgressCallback progress, void* user,
                                     const int* cancel) {
  if (n <= 0) return 1;
  const int total = 2 * n;
  std::vector<Correction> corrections(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const unsigned char* p = pictures[i - 1];
    const unsigned char* q = pictures[i % n];
    corrections[i - 1] = kafre::correctionFor(p, q, w, h, kafre::findSeam(p, q, w, h, 0));
    kafre::reportStep(progress, user, i, total);
    if (kafre::stopRequested(cancel)) return 2;
  }

  // Coverage bytes never change, so the layer before k still shows the marks
  // its copy was made with after it has been rewritten.
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  const size_t layerBytes = rowBytes * static_cast<size_t>(h);
  std::unique_ptr<unsigned char[]> blended(new unsigned char[layerBytes]);
  for (int k = 0; k < n; ++k) {
    const int prevIndex = k == 0 ? n - 1 : k - 1;
    const Correction& own = corrections[k];
    const Correction& prev = corrections[prevIndex];
    RowDistances ownDist(own, w), prevDist(prev, w);
    unsigned char* layer = pictures[k];
    const unsigned char* prevLayer = pictures[prevIndex];
    auto inSeam = [&](int x) -> const unsigned char* { return own.covers(x) ? own.table : nullptr; };
    // The layer keeps its own colours towards the previous seam, whose
    // correction already matched the previous layer to it.
    auto blend = [&](double v, int b) {
      return static_cast<unsigned char>(static_cast<int>((1.0 - v) * own.table[b] + v * b));
    };
    kafre::ColumnTables plainRows(w), strayRow(w);
    plainRows.build(w, inSeam, kafre::blendWeight(ownDist.forRow(nullptr), prevDist.forRow(nullptr)),
                    blend);
    for (int y = 0; y < h; ++y) {
      const unsigned char* src = layer + rowBytes * y;
      const unsigned char* prevRow = prevLayer + rowBytes * y;
      unsigned char* dst = blended.get() + rowBytes * y;
      const unsigned char* const* tables = plainRows.tables();
      const bool ownStray = kafre::rowHasMarkByte(src, w);
      const bool prevStray = kafre::rowHasMarkByte(prevRow, w);
      if (ownStray || prevStray) {
        const int* dOwn = ownDist.forRow(ownStray ? src : nullptr);
        const int* dPrev = prevDist.forRow(prevStray ? prevRow : nullptr);
        strayRow.build(w, inSeam, kafre::blendWeight(dOwn, dPrev), blend);
        tables = strayRow.tables();
      }
      for (int x = 0; x < w; ++x, src += 4, dst += 4) kafre::blendPixel(src, dst, own.table, tables[x]);
    }
    std::memcpy(layer, blended.get(), layerBytes);
    kafre::reportStep(progress, user, n + k + 1, total);
    if (kafre::stopRequested(cancel)) return 2;
  }
  return 1;
}

extern "C" int seamCorrection3(unsigned char* a, unsigned char* b, unsigned char* c, int w, int h,
                               StepProgressCallback progress, void* user, const int* cancel) {
  unsigned char* const pictures[3] = {a, b, c};
  return seamCorrectionGeneric(pictures, 3, w, h, progress, user, cancel);
}

extern "C" int seamCorrectionOneRow(const void*, const void*, const void*, const void*,
                                    const void*, const void*, const void*, const void*,
                                    const void*, const void*, StepProgressCallback progress,
                                    void* user, const void*) {
  kafre::reportStep(progress, user, 1, 1);
  return 1;
}
