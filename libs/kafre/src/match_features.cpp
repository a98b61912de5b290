// Corner features in the band along the touching edge of a picture.
#include "kafre_matching.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace kafre {

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// The 5 x 5 window weights e^q / (2 pi), q = -(dx^2 + dy^2) / 2 truncated
// toward zero, take four values: the centre and its direct neighbours share
// the first.
int weightClass(int dx, int dy) {
  switch (-(dx * dx + dy * dy) / 2) {
    case 0:
      return 0;
    case -1:
      return 1;
    case -2:
      return 2;
    default:
      return 3;  // q = -4, the window's corners
  }
}

}  // namespace

std::vector<RawFeature> cornerFeatures(const unsigned char* grey, int stride, int x0, int y0,
                                       int bw, int bh) {
  std::vector<RawFeature> features;
  if (bw < 5 || bh < 5) return features;
  const size_t n = static_cast<size_t>(bw) * static_cast<size_t>(bh);
  auto at = [&](int bx, int by) {
    return static_cast<int>(grey[static_cast<size_t>(y0 + by) * stride + (x0 + bx)]);
  };

  // Gradient strengths from 1-2-1 weighted sums; the band's outer ring stays 0.
  std::vector<int> V(n, 0), U(n, 0);
  for (int by = 1; by <= bh - 2; ++by) {
    for (int bx = 1; bx <= bw - 2; ++bx) {
      auto rowSum = [&](int yy) { return at(bx - 1, yy) + 2 * at(bx, yy) + at(bx + 1, yy); };
      auto colSum = [&](int xx) { return at(xx, by - 1) + 2 * at(xx, by) + at(xx, by + 1); };
      const int r = rowSum(by);
      const int d1 = r - rowSum(by - 1);
      const int d2 = r - rowSum(by + 1);
      const int c = colSum(bx);
      const int e1 = c - colSum(bx - 1);
      const int e2 = c - colSum(bx + 1);
      const size_t i = static_cast<size_t>(by) * bw + bx;
      V[i] = static_cast<int>(std::sqrt(static_cast<double>(d1 * d1 + d2 * d2)));
      U[i] = static_cast<int>(std::sqrt(static_cast<double>(e1 * e1 + e2 * e2)));
    }
  }

  // Each window term is truncated before it is summed, so the terms are
  // worked out once per pixel and weight, and the windows only add them up.
  // Integer sums do not depend on their order: a window is summed row by row
  // for a whole band row at once, from the terms of the five band rows it
  // covers, which a ring of five rows keeps at hand.
  double weight[4];
  const int q[4] = {0, -1, -2, -4};
  for (int k = 0; k < 4; ++k) weight[k] = std::exp(static_cast<double>(q[k])) / kTwoPi;
  // terms[slot][quantity][class][column], quantity 0: V V, 1: U U, 2: V U.
  const size_t rowTerms = static_cast<size_t>(bw);
  std::unique_ptr<int[]> terms(new int[5 * 3 * 4 * rowTerms]);
  auto termRow = [&](int by, int quantity, int cls) {
    return terms.get() + ((static_cast<size_t>(by % 5) * 3 + quantity) * 4 + cls) * rowTerms;
  };
  auto fillTerms = [&](int by) {
    const int* v = V.data() + static_cast<size_t>(by) * bw;
    const int* u = U.data() + static_cast<size_t>(by) * bw;
    for (int cls = 0; cls < 4; ++cls) {
      int* vv = termRow(by, 0, cls);
      int* uu = termRow(by, 1, cls);
      int* vu = termRow(by, 2, cls);
      for (int bx = 0; bx < bw; ++bx) {
        const double a = v[bx], b = u[bx];
        vv[bx] = static_cast<int>(weight[cls] * a * a);
        uu[bx] = static_cast<int>(weight[cls] * b * b);
        vu[bx] = static_cast<int>(weight[cls] * a * b);
      }
    }
  };
  for (int by = 0; by < 4; ++by) fillTerms(by);

  const double k = static_cast<double>(0.03f);
  std::vector<int64_t> R(n, 0);
  std::vector<int> sxx(bw), syy(bw), sxy(bw);
  for (int by = 2; by <= bh - 3; ++by) {
    fillTerms(by + 2);
    std::fill(sxx.begin(), sxx.end(), 0);
    std::fill(syy.begin(), syy.end(), 0);
    std::fill(sxy.begin(), sxy.end(), 0);
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int cls = weightClass(dx, dy);
        const int* __restrict vv = termRow(by + dy, 0, cls);
        const int* __restrict uu = termRow(by + dy, 1, cls);
        const int* __restrict vu = termRow(by + dy, 2, cls);
        int* __restrict xx = sxx.data();
        int* __restrict yy = syy.data();
        int* __restrict xy = sxy.data();
        for (int bx = 2; bx <= bw - 3; ++bx) {
          xx[bx] += vv[bx + dx];
          yy[bx] += uu[bx + dx];
          xy[bx] += vu[bx + dx];
        }
      }
    }
    int64_t* row = R.data() + static_cast<size_t>(by) * bw;
    for (int bx = 2; bx <= bw - 3; ++bx) {
      const double a = sxx[bx], b = syy[bx], c = sxy[bx];
      const double sum = a + b;
      row[bx] = static_cast<int64_t>(a * b - c * c - k * (sum * sum));
    }
  }

  for (int by = 2; by <= bh - 3; ++by) {
    for (int bx = 2; bx <= bw - 3; ++bx) {
      const size_t i = static_cast<size_t>(by) * bw + bx;
      const int64_t r = R[i];
      if (r < 0) continue;
      bool peak = true;
      for (int dy = -1; dy <= 1 && peak; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (R[static_cast<size_t>(static_cast<ptrdiff_t>(i) + dy * bw + dx)] > r) {
            peak = false;
            break;
          }
        }
      }
      if (peak) features.push_back({bx, by, r});
    }
  }
  return features;
}

bool insidePolygon(int x, int y, const PolygonCorner* corners, int count) {
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const PolygonCorner& p = corners[i];
    const PolygonCorner& q = corners[(i + 1) % count];
    if (p.y == q.y) continue;
    if (!(std::min(p.y, q.y) < y && y <= std::max(p.y, q.y))) continue;
    if (x > std::max(p.x, q.x)) continue;
    if (p.x == q.x || p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y) >= x) inside = !inside;
  }
  return inside;
}

bool insideRegion(int x, int y, int W, int H, bool rightBand, double bandWidth,
                  double overlapEstimate) {
  const int g = rightBand ? W - 1 : 0;
  const int a = static_cast<int>(W * bandWidth / 100);
  const int b = static_cast<int>(W * overlapEstimate / 100);
  const int c = H * 25 / 100;
  const int m = (H - c) / 2;
  const int e = m + c - 1;
  const int hh = std::abs(g - b + 1);
  const int ll = std::abs(g - a + 1);
  const int q = std::abs(g - b / 2);
  const PolygonCorner rectangle[] = {{g, m}, {hh, m}, {hh, e}, {g, e}};
  const PolygonCorner upper[] = {{q, 0}, {ll, 0}, {hh, m}, {g, m}};
  const PolygonCorner lower[] = {{g, e}, {hh, e}, {ll, H - 1}, {q, H - 1}};
  return insidePolygon(x, y, rectangle, 4) || insidePolygon(x, y, upper, 4) ||
         insidePolygon(x, y, lower, 4);
}

MatchImage::MatchImage(const MatchSettings& s, const unsigned char* picture)
    : settings(&s),
      grey(picture, s.width, s.height, s.fourBytes ? 4 : 1),
      width(s.width),
      height(s.height) {}

void detectFeatures(MatchImage& image, int side) {
  const MatchSettings& s = *image.settings;
  const int w = image.width, h = image.height;
  // An estimate beyond the picture must not move the band off it.
  const double width = w * s.bandWidth / 100;
  const int bw = std::isfinite(width) ? static_cast<int>(std::clamp(width, 0.0, static_cast<double>(w))) : 0;
  const int x0 = side == 0 ? 0 : w - bw;
  const int top = static_cast<int>(h * s.bandTop / 100);
  const int bottom = h - static_cast<int>(h * s.bandBottom / 100) - 1;

  FeatureList found;
  for (const RawFeature& r : cornerFeatures(image.grey.data(), w, x0, top, bw, bottom - top + 1)) {
    auto f = std::make_unique<MatchFeature>();
    f->grey = image.grey.data();
    f->bandX = r.bandX;
    f->bandY = r.bandY;
    f->x = x0 + r.bandX;
    f->y = top + r.bandY;
    f->response = r.response;
    if (s.preset == 0 &&
        !insideRegion(f->x, f->y, w, h, side == 1, s.bandWidth, s.overlapEstimate)) {
      continue;
    }
    found.push_back(std::move(f));
  }

  // Strongest first; of equal responses the later feature goes first, as
  // inserting each before the first one not stronger than itself does.
  std::reverse(found.begin(), found.end());
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& l, const auto& r) { return l->response > r->response; });

  double cap = s.preset == 0 ? s.maxFeatures : std::trunc(s.maxFeatures * s.overlapEstimate / 100);
  if (!(cap > 0)) cap = 0;
  const size_t limit = static_cast<size_t>(std::min(cap, static_cast<double>(found.size())));

  // A feature close to a stronger kept one is dropped. Only kept features
  // suppress, so once the cap is reached nothing later can change the result.
  const int radius = s.suppressRadius;
  FeatureList kept;
  for (auto& f : found) {
    if (kept.size() >= limit) break;
    bool near = false;
    for (const auto& k : kept) {
      if (std::abs(f->x - k->x) <= radius && std::abs(f->y - k->y) <= radius) {
        near = true;
        break;
      }
    }
    if (!near) kept.push_back(std::move(f));
  }
  (side == 0 ? image.left : image.right) = std::move(kept);
}

}  // namespace kafre
