// The two stages of a matching pass.
#include "kafre_frame.h"
#include "kafre_matching.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace kafre {

namespace {

// Holds the values one preset row copies into MatchSettings. acceptThreshold is the floor for a
// second-stage pair's combined score, duplicateRadius is the pixel radius used to drop
// near-duplicate first-stage pairs, and tolerances set how closely second-stage vectors must
// agree.
struct Preset {
  double bandTop, bandBottom, bandWidth, acceptThreshold;
  int maxFeatures, suppressRadius, duplicateRadius;
  MatchTolerances tolerances;
};

// Presets 0, 1, and 2 (which 3 and any other number share).
constexpr Preset kPresets[] = {
    {12, 20, 12, 0.7, 30, 3, 20, {0.15, 0.05}},
    {12, 20, 50, 0.6, 300, 10, 20, {0.1, 0.05}},
    {5, 5, 75, 0.6, 400, 5, 10, {0.03, 0.03}},
};

}  // namespace

// Only 0 and 1 select their own row; every other value, including 3 and negatives, takes row 2.
// The preset field keeps p unchanged, so run() can still tell 3 apart from 2.
MatchSettings::MatchSettings(int p) : preset(p) {
  const Preset& values = kPresets[p == 0 ? 0 : p == 1 ? 1 : 2];
  bandTop = values.bandTop;
  bandBottom = values.bandBottom;
  bandWidth = values.bandWidth;
  acceptThreshold = values.acceptThreshold;
  maxFeatures = values.maxFeatures;
  suppressRadius = values.suppressRadius;
  duplicateRadius = values.duplicateRadius;
  // The tolerances are stored through the matchTolerances() reference rather than a settings
  // field, and secondStage reads them back from there.
  matchTolerances() = values.tolerances;
}

// Length and angle describe the vector from a to b in pixels. For example, a at (10,10) and b at
// (13,14) give dx 3 and dy 4, so length is 5 and angle is atan2(4,3), about 0.927 radians.
MatchPair::MatchPair(MatchFeature* a, MatchFeature* b, double s) : first(a), second(b), score(s) {
  const double dx = static_cast<double>(b->x - a->x);
  const double dy = static_cast<double>(b->y - a->y);
  angle = std::atan2(dy, dx);
  length = std::sqrt(dx * dx + dy * dy);
}

// Clears the two difference fields, so pairs copied into pairs_ by the first stage start without
// any second-stage differences; every other field is kept.
MatchPair MatchPair::copy() const {
  MatchPair p = *this;
  p.lengthDiff = 0;
  p.angleDiff = 0;
  return p;
}

namespace {

// Five by five neighbourhood of a feature shifted by one of the nine jitters,
// with its deviations from its own mean when every pixel lies in the buffer.
struct Window {
  // True only when all 25 buffer indices lie in [0, size). dev and squares are filled only in that
  // case.
  bool whole = false;
  // Can be negative near the top of the picture; the range checks run on this linear index.
  long first = 0;  // buffer index of the top-left pixel
  double dev[25];
  double squares = 0;
};

// Entry 4 is the unshifted window; the others move it by one pixel in x and/or y.
constexpr int kJitter[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                               {1, 0},   {-1, 1}, {0, 1}, {1, 1}};

// Returns the first pair whose second feature is the given one, or nullptr when no pair has it.
MatchPair* findPair(std::vector<MatchPair>& list, const MatchFeature* second) {
  for (MatchPair& p : list) {
    if (p.second == second) return &p;
  }
  return nullptr;
}

// A square test, inclusive of the radius: with radius 20, points 20 pixels apart on both axes
// still count as near.
bool near(const MatchFeature& a, const MatchFeature& b, int radius) {
  return std::abs(a.x - b.x) <= radius && std::abs(a.y - b.y) <= radius;
}

}  // namespace

// Windows are cached per feature address, so each feature's nine windows are built once per search
// and reused across all its pairings. Entries are never evicted, so the features must stay at the
// same addresses while the search runs.
struct MatchSearchWindows {
  std::unordered_map<const MatchFeature*, std::array<Window, 9>> byFeature;
};

// width_ and height_ are copied here, so later changes to settings.width or settings.height do not
// reach the correlation code.
MatchSearch::MatchSearch(MatchSettings& settings)
    : settings_(settings),
      width_(settings.width),
      height_(settings.height),
      image1_(settings, settings.picture1),
      image2_(settings, settings.picture2),
      windows_(std::make_unique<MatchSearchWindows>()) {}

MatchSearch::~MatchSearch() = default;

// For each of a's nine jittered windows, takes the best correlation with any of b's nine, then
// averages the nine bests. Because each best starts at 0, negative correlations count as 0 and the
// result lies in [0, 1]. The score is not symmetric in a and b.
double MatchSearch::jitteredScore(const MatchFeature& a, const MatchFeature& b) const {
  // Bounds are checked only against the whole buffer, not per row, so a window at a left or right
  // edge still counts as whole.
  const long size = static_cast<long>(width_) * height_;
  auto window = [&](const MatchFeature& f, int jitter) {
    Window w;
    // The jitter offset minus 2 in each axis centres the 5x5 window on the shifted feature
    // position.
    w.first = static_cast<long>(f.y + kJitter[jitter][1] - 2) * width_ +
              (f.x + kJitter[jitter][0] - 2);
    w.whole = true;
    double sum = 0;
    for (int r = 0; r < 5 && w.whole; ++r) {
      for (int c = 0; c < 5; ++c) {
        const long i = w.first + static_cast<long>(r) * width_ + c;
        if (i < 0 || i >= size) {
          w.whole = false;
          break;
        }
        sum += f.grey[i];
      }
    }
    // A partial window leaves dev and squares unset; the partial lambda works from raw pixels
    // instead.
    if (!w.whole) return w;
    const double mean = sum / 25;
    for (int r = 0, k = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c, ++k) {
        w.dev[k] = f.grey[w.first + static_cast<long>(r) * width_ + c] - mean;
        w.squares += w.dev[k] * w.dev[k];
      }
    }
    return w;
  };

  // Pixels count where both windows are inside the buffer; an index that runs
  // off a row's end reads the neighbouring row, as the index says.
  auto partial = [&](const Window& p, const MatchFeature& fp, const Window& q,
                     const MatchFeature& fq) {
    // For windows that are not whole, means and deviations are recomputed over only the pixels
    // valid in both windows, so the two sets of samples stay aligned position by position.
    double sp = 0, sq = 0;
    int n = 0;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) {
        const long ip = p.first + static_cast<long>(r) * width_ + c;
        const long iq = q.first + static_cast<long>(r) * width_ + c;
        if (ip < 0 || ip >= size || iq < 0 || iq >= size) continue;
        sp += fp.grey[ip];
        sq += fq.grey[iq];
        ++n;
      }
    }
    // With no shared pixels there is nothing to correlate, so -1 is returned, and the caller's
    // floor of 0 ignores it.
    if (n == 0) return -1.0;
    const double mp = sp / n, mq = sq / n;
    double num = 0, dq = 0, dp = 0;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) {
        const long ip = p.first + static_cast<long>(r) * width_ + c;
        const long iq = q.first + static_cast<long>(r) * width_ + c;
        if (ip < 0 || ip >= size || iq < 0 || iq >= size) continue;
        const double a = fp.grey[ip] - mp, b = fq.grey[iq] - mq;
        num += a * b;
        dq += b * b;
        dp += a * a;
      }
    }
    const double den = std::sqrt(dq * dp);
    // A flat patch on either side has no defined correlation, so it is scored -1.
    return den == 0 ? -1.0 : num / den;
  };

  auto& cache = windows_->byFeature;
  // References into an unordered_map stay valid when later elements are inserted, so wa remains
  // usable after windowsOf(b) adds b's entry.
  auto windowsOf = [&](const MatchFeature& f) -> const std::array<Window, 9>& {
    auto it = cache.find(&f);
    if (it != cache.end()) return it->second;
    std::array<Window, 9> ws;
    for (int j = 0; j < 9; ++j) ws[j] = window(f, j);
    return cache.emplace(&f, ws).first->second;
  };
  const std::array<Window, 9>& wa = windowsOf(a);
  const std::array<Window, 9>& wb = windowsOf(b);

  double sum = 0;
  for (int i = 0; i < 9; ++i) {
    double best = 0;
    for (int j = 0; j < 9; ++j) {
      double c;
      if (wa[i].whole && wb[j].whole) {
        double num = 0;
        for (int k = 0; k < 25; ++k) num += wa[i].dev[k] * wb[j].dev[k];
        const double den = std::sqrt(wb[j].squares * wa[i].squares);
        // Reuses the precomputed deviations; a zero denominator means a flat window.
        c = den == 0 ? -1.0 : num / den;
      } else {
        c = partial(wa[i], a, wb[j], b);
      }
      if (c > best) best = c;
    }
    sum += best;
  }
  return sum / 9;
}

// The match limits are set from the preset before detection, writing straight into the caller's
// settings. Preset 0 scales them with the width: for w 1000, an overlap estimate of 30 and a
// bandWidth of 12, maxDy is 100 and maxDx is 120. Presets 1 and up replace bandWidth with the
// estimate and use fixed limits.
void MatchSearch::run() {
  MatchSettings& s = settings_;
  const int w = width_;
  switch (s.preset) {
    case 0:
      s.maxDy = static_cast<int>(w * s.overlapEstimate / 300);
      s.maxDx = static_cast<int>(w * s.bandWidth / 100);
      break;
    case 1:
      s.bandWidth = s.overlapEstimate;
      s.maxDy = 10;
      s.maxDx = 30;
      break;
    default:
      s.bandWidth = s.overlapEstimate;
      s.maxDy = 15;
      s.maxDx = 22;
      break;
  }
  // Direction 0 treats picture 1 as the left image; any other value swaps the roles.
  MatchImage& left = s.direction == 0 ? image1_ : image2_;
  MatchImage& right = s.direction == 0 ? image2_ : image1_;
  detectFeatures(left, 0);
  detectFeatures(right, 1);
  a_.clear();
  b_.clear();
  // a_ and b_ borrow pointers from the images' feature lists; the images keep ownership.
  for (auto& f : left.left) a_.push_back(f.get());
  for (auto& f : right.right) b_.push_back(f.get());

  // The second stage depends on pairs_ and on every feature's allPairs and candidates, which are
  // filled by the first stage.
  firstStage();
  secondStage();
}

void MatchSearch::firstStage() {
  const MatchSettings& s = settings_;
  // Both bounds are strict, so a difference exactly equal to maxDx or maxDy is rejected.
  auto within = [&](const MatchFeature& p, const MatchFeature& q) {
    return std::abs(p.bandX - q.bandX) < s.maxDx && std::abs(p.bandY - q.bandY) < s.maxDy;
  };
  // Every pair within the limits is stored in allPairs, which the second stage looks up later.
  // Only pairs above candidateThreshold become candidates.
  auto candidatesFrom = [&](const std::vector<MatchFeature*>& from,
                            const std::vector<MatchFeature*>& to) {
    for (MatchFeature* p : from) {
      for (MatchFeature* q : to) {
        if (!within(*p, *q)) continue;
        const MatchPair pair(p, q, jitteredScore(*p, *q));
        p->allPairs.push_back(pair);
        if (pair.score > s.candidateThreshold) p->candidates.push_back(pair);
      }
    }
  };
  candidatesFrom(a_, b_);
  // Run in both directions because jitteredScore is not symmetric, so each feature holds its own
  // score for the pair.
  candidatesFrom(b_, a_);

  // A candidate stays when the other feature chose this one as well.
  auto mutualCheck = [](const std::vector<MatchFeature*>& side) {
    for (MatchFeature* f : side) {
      std::vector<MatchPair> kept;
      for (MatchPair& p : f->candidates) {
        // Order matters here: mutualCheck(a_) compares against b's unfiltered lists, then
        // mutualCheck(b_) compares against a's already filtered lists.
        if (const MatchPair* back = findPair(p.second->candidates, f)) {
          // combined is the mean of the two directional scores, for example (0.8 + 0.6) / 2 = 0.7.
          p.combined = (p.score + back->score) / 2;
          kept.push_back(p);
        }
      }
      f->candidates.swap(kept);
    }
  };
  // Keeps the single highest combined candidate per feature; on ties, the earliest one wins.
  auto bestOnly = [](const std::vector<MatchFeature*>& side) {
    for (MatchFeature* f : side) {
      if (f->candidates.empty()) continue;
      size_t best = 0;
      for (size_t i = 1; i < f->candidates.size(); ++i) {
        if (f->candidates[i].combined > f->candidates[best].combined) best = i;
      }
      // The pair is copied first because assign would otherwise overwrite the element it refers
      // to.
      const MatchPair keep = f->candidates[best];
      f->candidates.assign(1, keep);
    }
  };
  mutualCheck(a_);
  mutualCheck(b_);
  bestOnly(a_);
  bestOnly(b_);
  // After bestOnly, an A pair survives only if its B partner's single best points back to it. B
  // lists are not rechecked.
  mutualCheck(a_);

  pairs_.clear();
  for (MatchFeature* a : a_) {
    if (!a->candidates.empty()) pairs_.push_back(a->candidates.front().copy());
  }
  // Sorting is strongest first, and stable, so ties keep the order of a_.
  std::stable_sort(pairs_.begin(), pairs_.end(),
                   [](const MatchPair& l, const MatchPair& r) { return l.combined > r.combined; });

  // A greedy pass: a pair is dropped when its first feature lies within duplicateRadius of a
  // stronger pair already kept.
  std::vector<MatchPair> distinct;
  for (const MatchPair& p : pairs_) {
    bool duplicate = false;
    for (const MatchPair& k : distinct) {
      if (near(*p.first, *k.first, s.duplicateRadius)) {
        duplicate = true;
        break;
      }
    }
    if (!duplicate) distinct.push_back(p);
  }
  pairs_.swap(distinct);

  // The strongest pair sets the displacement; the others may differ from its
  // length by a little more the further apart the two lie vertically.
  if (!pairs_.empty()) {
    const MatchPair lead = pairs_.front();
    std::vector<MatchPair> agreeing{lead};
    for (size_t i = 1; i < pairs_.size(); ++i) {
      const MatchPair& q = pairs_[i];
      // Uses integer arithmetic. With height 600 and first features at y 100 and y 400, t is
      // 300*30/600+2 = 17, so q is kept when its length is within 17 of the lead's.
      const int t = std::abs(lead.first->y - q.first->y) * 30 / height_ + 2;
      if (q.length < lead.length - t || q.length > lead.length + t) continue;
      agreeing.push_back(q);
    }
    pairs_.swap(agreeing);
  }
}

// Features left unmatched are described by vectors to every first-stage pair's feature. An A and a
// B feature are then matched when most of their vectors agree in length and angle, and their
// first-stage scores in both directions are high enough.
void MatchSearch::secondStage() {
  const MatchSettings& s = settings_;
  const MatchTolerances tol = matchTolerances();
  const size_t np = pairs_.size();
  // With no reference pairs there are no vectors to compare, so nothing is added.
  if (np == 0) return;

  std::unordered_set<const MatchFeature*> usedA, usedB;
  for (const MatchPair& p : pairs_) {
    usedA.insert(p.first);
    usedB.insert(p.second);
  }
  for (MatchFeature* a : a_) {
    if (usedA.count(a)) continue;
    // a->vectors[k] runs from a to pairs_[k].first, and b->vectors[k] runs from b to
    // pairs_[k].second. The loop below relies on each list holding exactly these np entries, in
    // pairs_ order.
    for (const MatchPair& p : pairs_) a->vectors.emplace_back(a, p.first, 0.0);
  }
  for (MatchFeature* b : b_) {
    if (usedB.count(b)) continue;
    for (const MatchPair& p : pairs_) b->vectors.emplace_back(b, p.second, 0.0);
  }

  // With np 10, two disagreements are allowed; with np 3 or fewer, any disagreement rejects the
  // pair.
  const size_t maxDisagreements = np * 25 / 100;
  std::vector<MatchPair> accepted;
  std::vector<size_t> conflicts;
  for (MatchFeature* a : a_) {
    if (a->vectors.empty()) continue;
    bool crowded = false;
    // Starts at k 1, so only closeness to the lead pair's A feature does not disqualify a.
    for (size_t k = 1; k < np && !crowded; ++k) crowded = near(*a, *pairs_[k].first, 20);
    if (crowded) continue;

    for (MatchFeature* b : b_) {
      if (b->vectors.empty()) continue;
      conflicts.clear();
      size_t agreeing = 0;
      double lengthDiffs = 0, angleDiffs = 0;
      bool givenUp = false;
      for (size_t k = 0; k < np; ++k) {
        MatchPair& va = a->vectors[k];
        const MatchPair& vb = b->vectors[k];
        // A zero angle has neither sign, so it never counts as opposite.
        const bool oppositeSigns = (va.angle > 0 && vb.angle < 0) || (va.angle < 0 && vb.angle > 0);
        // Length and absolute angle must each lie within a relative tolerance of b's value. For
        // example, with tol.length 0.1 and vb.length 100, va.length must be between 90 and 110.
        const bool agree = !oppositeSigns && (1 - tol.length) * vb.length <= va.length &&
                           va.length <= (1 + tol.length) * vb.length &&
                           (1 - tol.angle) * std::fabs(vb.angle) <= std::fabs(va.angle) &&
                           std::fabs(va.angle) <= (1 + tol.angle) * std::fabs(vb.angle);
        if (agree) {
          // These differences are written into a's own vector and overwritten for each b that is
          // tried.
          va.lengthDiff = std::fabs(va.length - vb.length);
          va.angleDiff = std::fabs(va.angle - vb.angle);
          lengthDiffs += va.lengthDiff;
          angleDiffs += va.angleDiff;
          ++agreeing;
        } else {
          conflicts.push_back(k);
          if (conflicts.size() > maxDisagreements) {
            givenUp = true;
            break;
          }
        }
      }
      // Conflicts stay at or below maxDisagreements, which is less than np, so agreeing is at
      // least 1 and the averages below never divide by zero.
      if (givenUp) continue;
      // Reuses the first-stage scores rather than correlating again. A pair that was never within
      // the band limits in both directions is skipped.
      const MatchPair* forward = findPair(a->allPairs, b);
      const MatchPair* backward = findPair(b->allPairs, a);
      if (forward == nullptr || backward == nullptr) continue;
      MatchPair pair(a, b, forward->score);
      pair.lengthDiff = lengthDiffs / agreeing;
      pair.angleDiff = angleDiffs / agreeing;
      pair.combined = (forward->score + backward->score) / 2;
      if (pair.combined < s.acceptThreshold) continue;
      accepted.push_back(pair);
      // Only accepted pairs count against first-stage pairs: each reference pair that disagreed
      // with an accepted pair gets one conflict.
      for (size_t k : conflicts) ++pairs_[k].conflicts;
    }
  }

  // Any first-stage pair with a conflict is removed, the lead pair included.
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [](const MatchPair& p) { return p.conflicts > 0; }),
               pairs_.end());

  // Of pairs sharing a feature the one that fits the accepted pairs better,
  // or correlates better, stays: first by A feature, then by B feature.
  auto reduce = [](const std::vector<MatchPair>& list, bool byFirst) {
    std::vector<MatchPair> out;
    for (const MatchPair& p : list) {
      const MatchFeature* key = byFirst ? p.first : p.second;
      auto it = std::find_if(out.begin(), out.end(), [&](const MatchPair& r) {
        return (byFirst ? r.first : r.second) == key;
      });
      // The first pair seen for a key keeps its slot; a later pair that is better replaces it in
      // place.
      if (it == out.end()) {
        out.push_back(p);
      } else if ((p.lengthDiff < it->lengthDiff && p.angleDiff < it->angleDiff) ||
                 p.combined > it->combined) {
        *it = p;
      }
    }
    return out;
  };
  // Reducing by A feature first and then by B feature leaves at most one pair per feature on each
  // side.
  std::vector<MatchPair> reduced = reduce(reduce(accepted, true), false);
  std::stable_sort(reduced.begin(), reduced.end(),
                   [](const MatchPair& l, const MatchPair& r) { return l.combined > r.combined; });
  secondStage_.clear();
  // Greedy spacing of 20 pixels between first features, checked only among the new pairs, not
  // against the surviving first-stage pairs.
  for (const MatchPair& p : reduced) {
    bool crowded = false;
    for (const MatchPair& k : secondStage_) {
      if (near(*p.first, *k.first, 20)) {
        crowded = true;
        break;
      }
    }
    if (!crowded) secondStage_.push_back(p);
  }
  pairs_.insert(pairs_.end(), secondStage_.begin(), secondStage_.end());
}

}  // namespace kafre
