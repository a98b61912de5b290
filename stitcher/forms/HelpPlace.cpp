#include "HelpPlace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace {

// Between the help window and what it keeps clear of.
constexpr int kGap = 8;

std::int64_t Overlap(const TRect& a, const TRect& b) {
  const std::int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const std::int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

TRect Inflated(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// The stretches of the work area that no obstacle crosses, at least `least`
// in size: for every band between two of the edges the obstacles and the
// work area have across, each run of the band that no obstacle covers. The
// largest free rectangles are among them, and so are the smaller ones a help
// window of the least size fits in.
std::vector<TRect> FreeRects(const TRect& work, const std::vector<TRect>& obstacles, TSize least) {
  std::vector<int> edges{work.Top, work.Bottom};
  for (const TRect& o : obstacles) {
    edges.push_back(std::clamp(o.Top, work.Top, work.Bottom));
    edges.push_back(std::clamp(o.Bottom, work.Top, work.Bottom));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<TRect> free;
  std::vector<std::pair<int, int>> taken;
  for (size_t i = 0; i < edges.size(); ++i) {
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const int top = edges[i], bottom = edges[j];
      if (bottom - top < least.cy) continue;
      taken.clear();
      for (const TRect& o : obstacles)
        if (o.Top < bottom && o.Bottom > top && o.Right > work.Left && o.Left < work.Right)
          taken.emplace_back(o.Left, o.Right);
      std::sort(taken.begin(), taken.end());
      int left = work.Left;
      for (const auto& [from, to] : taken) {
        if (from - left >= least.cx) free.push_back({left, top, from, bottom});
        left = std::max(left, to);
      }
      if (work.Right - left >= least.cx) free.push_back({left, top, work.Right, bottom});
    }
  }
  return free;
}

// Which side of the window a place lies on, in the order the help window
// prefers them; 4 over it.
int SideOf(const TRect& help, const TRect& window) {
  if (help.Left >= window.Right) return 0;
  if (help.Right <= window.Left) return 1;
  if (help.Top >= window.Bottom) return 2;
  if (help.Bottom <= window.Top) return 3;
  return 4;
}

// What a place costs, the least first: the button row covered, the other
// controls covered, the window covered, a smaller help window, a place
// further from the window, a less preferred side, and an edge less in line
// with the window's.
using Cost = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, int, int, int>;

Cost CostOf(const TRect& help, const THelpAsker& asker) {
  std::int64_t controls = 0;
  for (const TRect& c : asker.controls) controls += Overlap(help, c);
  // Beside means apart by the gap.
  const std::int64_t window = Overlap(help, Inflated(asker.window, kGap - 1));
  const TRect& w = asker.window;
  const int apartX = std::max({0, w.Left - help.Right, help.Left - w.Right});
  const int apartY = std::max({0, w.Top - help.Bottom, help.Top - w.Bottom});
  const int side = SideOf(help, w);
  const int inLine = side < 2 ? std::abs(help.Top - w.Top) : side < 4 ? std::abs(help.Left - w.Left) : 0;
  return {Overlap(help, asker.buttonRow) + Overlap(help, asker.helpButton),
          controls,
          window,
          -std::int64_t(help.Width()) * help.Height(),
          apartX + apartY,
          side,
          inLine};
}

}  // namespace

TRect HelpPlaceBeside(const THelpAsker& asker, const TRect& work, TSize size, TSize least) {
  // A work area smaller than the least help window gets one as large as it.
  least = {std::min(least.cx, work.Width()), std::min(least.cy, work.Height())};
  size = {std::clamp(size.cx, least.cx, work.Width()), std::clamp(size.cy, least.cy, work.Height())};
  const TRect& w = asker.window;

  std::vector<TRect> places;
  // Placed in a free stretch: as large as it allows, or at the least size,
  // which hides less where it has to lie over the window; in line with the
  // window, beside it, or in one of the stretch's corners.
  const auto placeIn = [&](const TRect& room) {
    for (const TSize sized : {TSize{std::min(size.cx, room.Width()), std::min(size.cy, room.Height())}, least}) {
      const int width = sized.cx, height = sized.cy;
      const int lefts[] = {room.Left, room.Right - width, w.Left, w.Right + kGap, w.Left - kGap - width};
      const int tops[] = {room.Top, room.Bottom - height, w.Top, w.Bottom + kGap, w.Top - kGap - height};
      for (int left : lefts)
        for (int top : tops)
          places.push_back(Bounds(std::clamp(left, room.Left, room.Right - width),
                                  std::clamp(top, room.Top, room.Bottom - height), width, height));
    }
  };
  // Beside the window, then over it clear of its controls, then clear of
  // the button row and the "?" alone.
  const std::vector<TRect> answers{Inflated(asker.buttonRow, kGap), Inflated(asker.helpButton, kGap)};
  std::vector<TRect> keep = answers;
  for (const TRect& c : asker.controls) keep.push_back(Inflated(c, kGap));
  for (const std::vector<TRect>& obstacles : {std::vector<TRect>{Inflated(w, kGap)}, keep, answers})
    for (const TRect& room : FreeRects(work, obstacles, least)) placeIn(room);
  // Where nothing is free, at full size against each side of the window
  // and in each corner of the work area.
  for (const TRect& room : {Bounds(w.Right + kGap, w.Top, size.cx, size.cy), Bounds(w.Left - kGap - size.cx, w.Top, size.cx, size.cy),
                            Bounds(w.Left, w.Bottom + kGap, size.cx, size.cy), Bounds(w.Left, w.Top - kGap - size.cy, size.cx, size.cy),
                            Bounds(work.Left, work.Top, size.cx, size.cy), Bounds(work.Right - size.cx, work.Top, size.cx, size.cy),
                            Bounds(work.Left, work.Bottom - size.cy, size.cx, size.cy),
                            Bounds(work.Right - size.cx, work.Bottom - size.cy, size.cx, size.cy)}) {
    places.push_back(Bounds(std::clamp(room.Left, work.Left, work.Right - size.cx),
                            std::clamp(room.Top, work.Top, work.Bottom - size.cy), size.cx, size.cy));
  }

  TRect best = places.front();
  Cost bestCost = CostOf(best, asker);
  for (const TRect& place : places) {
    const Cost cost = CostOf(place, asker);
    if (cost < bestCost) {
      best = place;
      bestCost = cost;
    }
  }
  return best;
}
