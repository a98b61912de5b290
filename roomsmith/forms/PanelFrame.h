// The title bar buttons every decoration property panel shares: collapse
// and hide on the frame, and a 24-pixel collapsed bar with uncollapse and
// hide that stands in for the frame while collapsed.
#pragma once

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"

namespace ryn::roomsmith {

inline constexpr int kPanelCollapsedHeight = 24;

struct PanelCollapseBar {
  TPanel* PanelUpButton = nullptr;
  TPanel* FormRynCollapsed = nullptr;
  TPanel* PanelUpButtonCollapsed = nullptr;
  TImageButtonRyn* ImageButtonCollapse = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  TImageButtonRyn* ImageButtonUncollapse = nullptr;
  TImageButtonRyn* ImageButtonHideCollapsed = nullptr;
};

// Built with the form's names; the handlers are the form's to attach.
PanelCollapseBar BuildPanelCollapseBar(TSkinnedFormRyn2* form, const String& collapsedCaption);
// Swaps the frame for the collapsed bar and back; the caller keeps the
// expanded height.
void CollapsePanel(TSkinnedFormRyn2* form, const PanelCollapseBar& bar);
void UncollapsePanel(TSkinnedFormRyn2* form, const PanelCollapseBar& bar, int expandedHeight);

}  // namespace ryn::roomsmith
