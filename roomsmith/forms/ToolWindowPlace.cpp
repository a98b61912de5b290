#include "forms/ToolWindowPlace.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "forms/MainWindowLayout.h"
#include "vcl/Forms.h"

namespace ryn::roomsmith {

namespace {

// The start of a span of length size moved inside [low, high).
int InsideSpan(int start, int size, int low, int high) {
  if (size >= high - low) return low;
  return std::clamp(start, low, high - size);
}

std::int64_t Overlap(const TRect& a, const TRect& b) {
  const std::int64_t w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const std::int64_t h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The starts worth trying along one axis: where the window is, the work
// area's two ends, and beside each thing to keep clear of. The best place
// has each of its edges at one of these or where the window already is.
std::vector<int> Starts(int start, int size, int low, int high, const std::vector<std::pair<int, int>>& spans) {
  std::vector<int> out{start, low, high - size};
  for (const auto& [from, to] : spans) {
    out.push_back(to);
    out.push_back(from - size);
  }
  for (int& s : out) s = InsideSpan(s, size, low, high);
  // The window's own place first, so that a tie keeps it.
  std::stable_sort(out.begin() + 1, out.end());
  out.erase(std::unique(out.begin() + 1, out.end()), out.end());
  return out;
}

// The last place the program gave a tool window, owned by the window so that
// it goes with it.
class TPlaceGiven : public TComponent {
 public:
  static constexpr const char* kName = "ToolWindowPlaceGiven";
  explicit TPlaceGiven(TForm& form) : TComponent(&form) { SetName(kName); }
  TPoint at;
};

void RememberPlaceGiven(TForm& form) {
  auto* given = dynamic_cast<TPlaceGiven*>(form.FindComponent(TPlaceGiven::kName));
  if (!given) given = new TPlaceGiven(form);
  given->at = form.BoundsRect().TopLeft();
}

}  // namespace

TRect InsideWorkArea(const TRect& bounds, const TRect& workArea, bool resizable) {
  int width = bounds.Width(), height = bounds.Height();
  if (resizable) {
    width = std::min(width, workArea.Width());
    height = std::min(height, workArea.Height());
  }
  return Bounds(InsideSpan(bounds.Left, width, workArea.Left, workArea.Right),
                InsideSpan(bounds.Top, height, workArea.Top, workArea.Bottom), width, height);
}

TRect FreePlace(const TRect& bounds, const TRect& workArea, const KeptClear& clear) {
  const TRect first = InsideWorkArea(bounds, workArea);
  const int w = first.Width(), h = first.Height();
  std::vector<std::pair<int, int>> across, down;
  for (const TRect& r : clear.windows) {
    across.emplace_back(r.Left, r.Right);
    down.emplace_back(r.Top, r.Bottom);
  }
  if (!clear.topArea.IsEmpty()) {
    across.emplace_back(clear.topArea.Left, clear.topArea.Right);
    down.emplace_back(clear.topArea.Top, clear.topArea.Bottom);
  }
  const std::vector<int> lefts = Starts(first.Left, w, workArea.Left, workArea.Right, across);
  const std::vector<int> tops = Starts(first.Top, h, workArea.Top, workArea.Bottom, down);
  using Cost = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
  const auto cost = [&](const TRect& r) {
    std::int64_t windows = 0;
    for (const TRect& o : clear.windows) windows += Overlap(r, o);
    const std::int64_t dx = r.Left - first.Left, dy = r.Top - first.Top;
    return Cost{Overlap(r, clear.topArea), windows, dx * dx + dy * dy};
  };
  TRect best = first;
  Cost bestCost = cost(first);
  for (int top : tops)
    for (int left : lefts) {
      const TRect r = Bounds(left, top, w, h);
      if (const Cost c = cost(r); c < bestCost) {
        best = r;
        bestCost = c;
      }
    }
  return best;
}

KeptClear ClearOf(const TForm& form) {
  KeptClear clear;
  const TForm* main = Application->MainForm();
  if (main && main != &form && main->Visible())
    clear.topArea = Bounds(main->Left(), main->Top(), main->Width(), std::min(main->Height(), kMainTopAreaHeight));
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TForm* f = Screen->Forms(i);
    if (f == &form || f == main || !f->Visible() || f->Modal() || f->FormStyle() != fsStayOnTop) continue;
    clear.windows.push_back(f->BoundsRect());
  }
  return clear;
}

void PutBackToolWindow(TForm& form, const TRect& bounds, bool resizable) {
  const TRect area = Screen->WorkAreaRectFor(bounds);
  form.SetBoundsRect(InsideWorkArea(bounds, area, resizable));
  // The libraries snap a size to whole rows and columns of pictures.
  if (const TRect taken = form.BoundsRect(); taken != InsideWorkArea(taken, area))
    form.SetBoundsRect(InsideWorkArea(taken, area));
  RememberPlaceGiven(form);
}

void PlaceToolWindow(TForm& form, const TRect& wanted) {
  // The program opens its windows where the user works: on the main
  // window's monitor, where they stand on their own.
  TRect area = Screen->WorkAreaRectFor(wanted), bounds = wanted;
  const TForm* main = Application->MainForm();
  if (const TRect mainArea = Screen->WorkAreaRectOf(main); main && main != &form && main->Visible() && mainArea != area) {
    bounds = Bounds(wanted.Left - area.Left + mainArea.Left, wanted.Top - area.Top + mainArea.Top, wanted.Width(), wanted.Height());
    area = mainArea;
  }
  const KeptClear clear = ClearOf(form);
  if (const TRect placed = FreePlace(bounds, area, clear); placed != form.BoundsRect()) form.SetBoundsRect(placed);
  if (const TRect taken = form.BoundsRect(); taken != FreePlace(taken, area, clear))
    form.SetBoundsRect(FreePlace(taken, area, clear));
  RememberPlaceGiven(form);
}

bool StandsWhereTheUserPutIt(const TForm& form) {
  const auto* given = dynamic_cast<const TPlaceGiven*>(form.FindComponent(TPlaceGiven::kName));
  return given && given->at != form.BoundsRect().TopLeft();
}

void KeepToolWindowInside(TForm& form) {
  const TRect bounds = form.BoundsRect();
  if (!StandsWhereTheUserPutIt(form)) {
    PlaceToolWindow(form, bounds);
    return;
  }
  const TRect inside = InsideWorkArea(bounds, Screen->WorkAreaRectFor(bounds));
  if (inside != bounds) form.SetBoundsRect(inside);
}

}  // namespace ryn::roomsmith
