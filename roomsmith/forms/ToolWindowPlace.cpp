#include "forms/ToolWindowPlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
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

// How much of r the others cover between them: where two of them lie over
// each other, r is covered there once, so a place beside a stack of windows
// does not look worse than it is.
std::int64_t Covered(const TRect& r, const std::vector<TRect>& others) {
  std::vector<TRect> parts;
  std::vector<int> xs{r.Left, r.Right};
  for (const TRect& o : others) {
    const TRect part(std::max(r.Left, o.Left), std::max(r.Top, o.Top), std::min(r.Right, o.Right),
                     std::min(r.Bottom, o.Bottom));
    if (part.Left >= part.Right || part.Top >= part.Bottom) continue;
    parts.push_back(part);
    xs.push_back(part.Left);
    xs.push_back(part.Right);
  }
  if (parts.empty()) return 0;
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::int64_t area = 0;
  std::vector<std::pair<int, int>> spans;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    spans.clear();
    for (const TRect& p : parts)
      if (p.Left <= xs[i] && xs[i + 1] <= p.Right) spans.emplace_back(p.Top, p.Bottom);
    std::sort(spans.begin(), spans.end());
    std::int64_t height = 0;
    int end = std::numeric_limits<int>::min();
    for (const auto& [top, bottom] : spans) {
      if (bottom <= end) continue;
      height += bottom - std::max(top, end);
      end = bottom;
    }
    area += height * (xs[i + 1] - xs[i]);
  }
  return area;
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

// Where the program and the user last put a tool window, owned by the
// window so that it goes with it.
class TPlaceGiven : public TComponent {
 public:
  static constexpr const char* kName = "ToolWindowPlaceGiven";
  // When the room on the monitors changes (a panel comes, the main window
  // that fills its monitor moves with it), the window is kept inside again,
  // and clear of the main window's top area where the program placed it.
  explicit TPlaceGiven(TForm& form) : TComponent(&form) {
    SetName(kName);
    Screen->AddWorkAreaWatch(this, [&form](TObject*) {
      if (form.Visible()) KeepToolWindowInside(form);
    });
  }
  ~TPlaceGiven() override { Screen->RemoveWorkAreaWatch(this); }
  // The last place the program gave it.
  TPoint at;
  // Where the program last moved a window the user placed, to keep it
  // whole on the work area: not a place of the user's.
  std::optional<TPoint> keptAt;
  // The last place the user gave it, which it comes back to.
  std::optional<TPoint> userAt;
};

TPlaceGiven* PlaceRecord(const TForm& form) {
  return dynamic_cast<TPlaceGiven*>(form.FindComponent(TPlaceGiven::kName));
}

TPlaceGiven& PlaceRecordMade(TForm& form) {
  if (TPlaceGiven* given = PlaceRecord(form)) return *given;
  return *new TPlaceGiven(form);
}

void RememberPlaceGiven(TForm& form) {
  TPlaceGiven& given = PlaceRecordMade(form);
  given.at = form.BoundsRect().TopLeft();
  given.keptAt.reset();
}

// Takes note of the place the user gave form, if it stands at one: the
// window may be moved by the program later (another panel shown in its
// stead, the work area grown smaller), and comes back there.
void NoteUserPlace(const TForm& form) {
  TPlaceGiven* given = PlaceRecord(form);
  const TPoint now = form.BoundsRect().TopLeft();
  if (!given || now == given->at || now == given->keptAt) return;
  given->userAt = now;
  given->keptAt.reset();
}

std::int64_t Distance(const TRect& a, const TRect& b) {
  const std::int64_t dx = a.Left - b.Left, dy = a.Top - b.Top;
  return dx * dx + dy * dy;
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

namespace {

// The places worth trying for a window of first's size on the work area,
// first's own place first.
std::vector<TRect> Candidates(const TRect& first, const TRect& workArea, const TRect& topArea,
                              const std::vector<TRect>& windows) {
  const int w = first.Width(), h = first.Height();
  std::vector<std::pair<int, int>> across, down;
  for (const TRect& r : windows) {
    across.emplace_back(r.Left, r.Right);
    down.emplace_back(r.Top, r.Bottom);
  }
  if (!topArea.IsEmpty()) {
    across.emplace_back(topArea.Left, topArea.Right);
    down.emplace_back(topArea.Top, topArea.Bottom);
  }
  const std::vector<int> lefts = Starts(first.Left, w, workArea.Left, workArea.Right, across);
  const std::vector<int> tops = Starts(first.Top, h, workArea.Top, workArea.Bottom, down);
  std::vector<TRect> out;
  out.reserve(lefts.size() * tops.size());
  for (int top : tops)
    for (int left : lefts) out.push_back(Bounds(left, top, w, h));
  return out;
}

// What a layout costs, compared in this order: all it covers of the main
// window's top area and of the tool windows, then of the top area alone,
// then how far windows were moved. All covered counts first: the lights
// panel, too tall to miss the top area on the least screens, would
// otherwise lie over the whole of Tools rather than over a strip of the
// top area more.
using Cost = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

Cost CostOf(const TRect& r, const TRect& topArea, std::vector<TRect> windows, const TRect& first) {
  if (!topArea.IsEmpty()) windows.push_back(topArea);
  return Cost{Covered(r, windows), Overlap(r, topArea), Distance(r, first)};
}

Cost operator+(const Cost& a, const Cost& b) {
  return Cost{std::get<0>(a) + std::get<0>(b), std::get<1>(a) + std::get<1>(b), std::get<2>(a) + std::get<2>(b)};
}

}  // namespace

TRect FreePlace(const TRect& bounds, const TRect& workArea, const KeptClear& clear) {
  const TRect first = InsideWorkArea(bounds, workArea);
  const auto cost = [&](const TRect& r) { return CostOf(r, clear.topArea, clear.windows, first); };
  TRect best = first;
  Cost bestCost = cost(first);
  for (const TRect& r : Candidates(first, workArea, clear.topArea, clear.windows))
    if (const Cost c = cost(r); c < bestCost) {
      best = r;
      bestCost = c;
    }
  return best;
}

RoomMade PlaceMakingRoom(const TRect& bounds, const TRect& workArea, const KeptClear& clear,
                         const std::vector<TRect>& movable) {
  const TRect first = InsideWorkArea(bounds, workArea);
  // The whole layout's cost: what this window and each of the others that
  // may move cover (two of them over each other counted once), and how far
  // each went.
  const auto cost = [&](const TRect& at, const std::vector<TRect>& moved) {
    std::vector<TRect> under = clear.windows;
    under.insert(under.end(), moved.begin(), moved.end());
    Cost c = CostOf(at, clear.topArea, under, first);
    under = clear.windows;
    for (std::size_t j = 0; j < moved.size(); ++j) {
      c = c + CostOf(moved[j], clear.topArea, under, movable[j]);
      under.push_back(moved[j]);
    }
    return c;
  };
  std::vector<TRect> all = clear.windows;
  all.insert(all.end(), movable.begin(), movable.end());
  RoomMade best{FreePlace(bounds, workArea, {clear.topArea, all}), movable};
  if (std::get<0>(CostOf(best.placed, clear.topArea, all, first)) == 0) return best;
  Cost bestCost = cost(best.placed, best.movable);
  // One window moved out of the way at a time, to the place FreePlace
  // finds for it beside this one; the others stay.
  for (std::size_t i = 0; i < movable.size(); ++i) {
    std::vector<TRect> stay = clear.windows;
    for (std::size_t j = 0; j < movable.size(); ++j)
      if (j != i) stay.push_back(movable[j]);
    for (const TRect& at : Candidates(first, workArea, clear.topArea, stay)) {
      std::vector<TRect> beside = stay;
      beside.push_back(at);
      std::vector<TRect> moved = movable;
      moved[i] = FreePlace(movable[i], workArea, {clear.topArea, beside});
      if (const Cost c = cost(at, moved); c < bestCost) {
        bestCost = c;
        best = {at, std::move(moved)};
      }
    }
  }
  return best;
}

namespace {

// The other tool windows showing, which form keeps clear of: the forms
// that stay on top, modal ones aside.
std::vector<TForm*> OtherToolWindows(const TForm& form, const TForm* main) {
  std::vector<TForm*> out;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f == &form || f == main || !f->Visible() || f->Modal() || f->FormStyle() != fsStayOnTop) continue;
    out.push_back(f);
  }
  return out;
}

TRect TopAreaOf(const TForm& form, const TForm* main) {
  if (!main || main == &form || !main->Visible()) return {};
  return Bounds(main->Left(), main->Top(), main->Width(), std::min(main->Height(), kMainTopAreaHeight));
}

}  // namespace

KeptClear ClearOf(const TForm& form) {
  const TForm* main = Application->MainForm();
  KeptClear clear{TopAreaOf(form, main), {}};
  for (const TForm* f : OtherToolWindows(form, main)) clear.windows.push_back(f->BoundsRect());
  return clear;
}

namespace {

// The program's places count from the corner of the monitor the main
// window stands on (where it opens: the primary one), whichever that is:
// bounds that lie on another are taken to the same place on the main
// window's. area becomes the work area of the monitor the bounds lie on
// then. Also for the windows it opens as the main window first shows, on
// the monitor it shows on.
TRect OnMainWindowsMonitor(const TForm& form, const TRect& bounds, TRect& area) {
  area = Screen->WorkAreaRectFor(bounds);
  if (Screen->MonitorCount() == 0) return bounds;
  const int from = Screen->MonitorIndexFor(bounds);
  area = Screen->MonitorWorkAreaRect(from);
  const TForm* main = Application->MainForm();
  if (!main || main == &form) return bounds;
  const int to = Screen->MonitorIndexFor(main->BoundsRect());
  if (to == from) return bounds;
  area = Screen->MonitorWorkAreaRect(to);
  const TRect a = Screen->MonitorRect(from), b = Screen->MonitorRect(to);
  return Bounds(bounds.Left - a.Left + b.Left, bounds.Top - a.Top + b.Top, bounds.Width(), bounds.Height());
}

}  // namespace

void PutBackToolWindow(TForm& form, const TRect& kept, bool resizable) {
  TRect area;
  const TRect bounds = OnMainWindowsMonitor(form, kept, area);
  form.SetBoundsRect(InsideWorkArea(bounds, area, resizable));
  // The libraries snap a size to whole rows and columns of pictures.
  if (const TRect taken = form.BoundsRect(); taken != InsideWorkArea(taken, area))
    form.SetBoundsRect(InsideWorkArea(taken, area));
  RememberPlaceGiven(form);
  PlaceRecordMade(form).userAt.reset();
}

void PlaceToolWindow(TForm& form, const TRect& wanted) {
  // The program opens its windows where the user works: on the main
  // window's monitor, where they stand on their own.
  TRect area;
  const TRect bounds = OnMainWindowsMonitor(form, wanted, area);
  const TForm* main = Application->MainForm();
  // The other tool windows showing where the program put them may give way
  // to this one; one the user placed stays where it is.
  KeptClear clear{TopAreaOf(form, main), {}};
  std::vector<TForm*> movers;
  std::vector<TRect> movable;
  for (TForm* f : OtherToolWindows(form, main)) {
    if (PlaceRecord(*f) && !StandsWhereTheUserPutIt(*f)) {
      movers.push_back(f);
      movable.push_back(f->BoundsRect());
    } else {
      clear.windows.push_back(f->BoundsRect());
    }
  }
  RoomMade made = PlaceMakingRoom(bounds, area, clear, movable);
  if (made.placed != form.BoundsRect()) form.SetBoundsRect(made.placed);
  // A size the window snapped to is placed again.
  if (const TRect taken = form.BoundsRect(); taken != made.placed) {
    made = PlaceMakingRoom(taken, area, clear, movable);
    form.SetBoundsRect(made.placed);
  }
  RememberPlaceGiven(form);
  for (std::size_t i = 0; i < movers.size(); ++i)
    if (made.movable[i] != movers[i]->BoundsRect()) {
      movers[i]->SetBoundsRect(made.movable[i]);
      RememberPlaceGiven(*movers[i]);
    }
}

void PlaceInPlaceOf(TForm& form, const TForm& old) {
  NoteUserPlace(old);
  NoteUserPlace(form);
  if (const TPlaceGiven* given = PlaceRecord(form); given && given->userAt) {
    const TRect there = Bounds(given->userAt->X, given->userAt->Y, form.Width(), form.Height());
    if (InsideWorkArea(there, Screen->WorkAreaRectFor(there)) == there) {
      if (there != form.BoundsRect()) form.SetBoundsRect(there);
      return;
    }
  }
  PlaceToolWindow(form, Bounds(old.Left(), old.Top(), form.Width(), form.Height()));
}

bool StandsWhereTheUserPutIt(const TForm& form) {
  const TPlaceGiven* given = PlaceRecord(form);
  if (!given) return false;
  const TPoint now = form.BoundsRect().TopLeft();
  return now != given->at || now == given->userAt;
}

void KeepToolWindowInside(TForm& form) {
  const TRect bounds = form.BoundsRect();
  if (!StandsWhereTheUserPutIt(form)) {
    PlaceToolWindow(form, bounds);
    return;
  }
  NoteUserPlace(form);
  const TRect inside = InsideWorkArea(bounds, Screen->WorkAreaRectFor(bounds));
  if (inside != bounds) {
    form.SetBoundsRect(inside);
    PlaceRecordMade(form).keptAt = inside.TopLeft();
  }
}

}  // namespace ryn::roomsmith
