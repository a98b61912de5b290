#include "vcl/MonitorAreas.h"

#include <algorithm>
#include <cstdint>

namespace monitorareas {

std::optional<TStrut> StrutOf(const std::vector<long>& values, TSize screen) {
  if (values.size() != 12 && values.size() != 4) return std::nullopt;
  for (long v : values)
    if (v < 0 || v > 0x7fffffffL) return std::nullopt;
  const auto at = [&](std::size_t i) { return static_cast<int>(values[i]); };
  TStrut s;
  s.left = at(0);
  s.right = at(1);
  s.top = at(2);
  s.bottom = at(3);
  if (values.size() == 12) {
    s.leftFromY = at(4);
    s.leftToY = at(5);
    s.rightFromY = at(6);
    s.rightToY = at(7);
    s.topFromX = at(8);
    s.topToX = at(9);
    s.bottomFromX = at(10);
    s.bottomToX = at(11);
  } else {
    s.leftToY = s.rightToY = screen.cy - 1;
    s.topToX = s.bottomToX = screen.cx - 1;
  }
  return s;
}

namespace {

// Whether the pixels first to last (inclusive) meet [from, to).
bool Meets(int first, int last, int from, int to) { return first <= last && first < to && last >= from; }

TRect Common(const TRect& a, const TRect& b) {
  return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom));
}

std::int64_t AreaOf(const TRect& r) {
  return r.IsEmpty() ? 0 : static_cast<std::int64_t>(r.Width()) * r.Height();
}

// The monitor less the bands of the struts that reach into it. The bands
// start at the screen's edges, so one that meets a monitor meets it at its
// own edge; one that would reach across the whole monitor belongs to a
// panel elsewhere (a panel at the inner edge of a monitor beside this one
// can only tell a band over this one too), and this monitor keeps its room.
TRect LessStruts(const TRect& m, TSize screen, const std::vector<TStrut>& struts) {
  TRect a = m;
  for (const TStrut& s : struts) {
    if (s.left > m.Left && s.left < m.Right && Meets(s.leftFromY, s.leftToY, m.Top, m.Bottom))
      a.Left = std::max(a.Left, s.left);
    if (const int edge = screen.cx - s.right;
        s.right > 0 && edge < m.Right && edge > m.Left && Meets(s.rightFromY, s.rightToY, m.Top, m.Bottom))
      a.Right = std::min(a.Right, edge);
    if (s.top > m.Top && s.top < m.Bottom && Meets(s.topFromX, s.topToX, m.Left, m.Right))
      a.Top = std::max(a.Top, s.top);
    if (const int edge = screen.cy - s.bottom;
        s.bottom > 0 && edge < m.Bottom && edge > m.Top && Meets(s.bottomFromX, s.bottomToX, m.Left, m.Right))
      a.Bottom = std::min(a.Bottom, edge);
  }
  // Bands from opposite edges that leave nothing between them are no
  // panels of one monitor either.
  return a.IsEmpty() ? m : a;
}

}  // namespace

std::vector<TRect> MonitorWorkAreas(const std::vector<TRect>& monitors, const TDesktopReport& report) {
  std::vector<TRect> areas;
  if (!report.published.empty()) {
    for (const TRect& m : monitors) {
      const TRect* best = nullptr;
      for (const TRect& p : report.published)
        if (AreaOf(Common(p, m)) > (best ? AreaOf(Common(*best, m)) : 0)) best = &p;
      if (!best) break;
      areas.push_back(Common(*best, m));
    }
    if (areas.size() == monitors.size()) return areas;
    areas.clear();
  }
  for (const TRect& m : monitors) {
    if (!report.struts.empty()) {
      areas.push_back(LessStruts(m, report.screen, report.struts));
    } else if (report.workArea) {
      const TRect a = Common(m, *report.workArea);
      areas.push_back(a.IsEmpty() ? m : a);
    } else {
      areas.push_back(m);
    }
  }
  return areas;
}

TRect MovedOntoWorkArea(const TRect& bounds, const TRect& from, const TRect& to) {
  if (bounds == from) return to;
  const int width = std::min(bounds.Width(), to.Width()), height = std::min(bounds.Height(), to.Height());
  return Bounds(std::clamp(bounds.Left - from.Left + to.Left, to.Left, to.Right - width),
                std::clamp(bounds.Top - from.Top + to.Top, to.Top, to.Bottom - height), width, height);
}

int MonitorIndexFor(const std::vector<TRect>& monitors, const TRect& bounds) {
  const TRect wanted = Bounds(bounds.Left, bounds.Top, std::max(1, bounds.Width()), std::max(1, bounds.Height()));
  int best = -1;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (const std::int64_t area = AreaOf(Common(monitors[i], wanted)); area > bestArea) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  if (best >= 0) return best;
  std::int64_t bestGap = -1;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const TRect& m = monitors[i];
    const std::int64_t dx = std::max({0, m.Left - wanted.Right + 1, wanted.Left - m.Right + 1});
    const std::int64_t dy = std::max({0, m.Top - wanted.Bottom + 1, wanted.Top - m.Bottom + 1});
    if (const std::int64_t gap = dx * dx + dy * dy; bestGap < 0 || gap < bestGap) {
      best = static_cast<int>(i);
      bestGap = gap;
    }
  }
  return best;
}

TRect WhollyOn(const TRect& bounds, const TRect& area) {
  const int width = std::min(bounds.Width(), area.Width()), height = std::min(bounds.Height(), area.Height());
  return Bounds(std::clamp(bounds.Left, area.Left, area.Right - width),
                std::clamp(bounds.Top, area.Top, area.Bottom - height), width, height);
}

}  // namespace monitorareas
