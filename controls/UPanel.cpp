#include "controls/UPanel.h"

#include <map>

namespace {

std::map<int, TUPanel::TPaintRoutine>& Routines() {
  static std::map<int, TUPanel::TPaintRoutine> routines;
  return routines;
}

}  // namespace

TUPanel::TUPanel(TComponent* AOwner) : TPanel(AOwner) {}

void TUPanel::SetRefresher(int value) {
  if (value == refresher_) return;
  refresher_ = value;
  Invalidate();
}

int TUPanel::RegisterPaintRoutine(TPaintRoutine routine) {
  // Never reused, so a panel still holding an old number paints nothing
  // rather than somebody else's picture.
  static int next = 2;
  Routines()[next] = std::move(routine);
  return next++;
}

void TUPanel::UnregisterPaintRoutine(int number) { Routines().erase(number); }

void TUPanel::Paint() {
  if (refresher_ == 0) {
    TPanel::Paint();
    return;
  }
  if (refresher_ <= 1) return;
  const auto it = Routines().find(refresher_);
  if (it == Routines().end() || !it->second) return;
  // A copy: the routine may unregister itself.
  const TPaintRoutine routine = it->second;
  routine(this);
}
