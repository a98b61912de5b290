// The properties panel shows one value for everything selected: the value the
// selected lamps (or lamp groups) share, or -1 when they differ.
#pragma once

namespace ryn::roomsmith {

// `list` holds pointers to items with IsSelected(). True with `value` set to
// the shared value, or left at -1 when nothing is selected; false with -1 as
// soon as two selected items differ.
template <typename T, typename List, typename Get>
bool CommonSelectedValue(const List& list, Get get, T& value) {
  bool any = false;
  value = -1;
  for (const auto& item : list) {
    if (!item->IsSelected()) continue;
    const T v = get(*item);
    if (!any) {
      value = v;
      any = true;
    } else if (v != value) {
      value = -1;
      return false;
    }
  }
  return true;
}

}  // namespace ryn::roomsmith
