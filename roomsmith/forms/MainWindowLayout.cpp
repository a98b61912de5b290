#include "forms/MainWindowLayout.h"

#include <algorithm>

namespace ryn::roomsmith {

namespace {

constexpr int kButton = 48;
constexpr int kButtonTop = 48;
constexpr int kPanelTop = 44;
// Space kept between neighbours that give way.
constexpr int kGap = 8;
// Nothing that gives way passes the third mode button.
constexpr int kFreeLeft = kModeButtonsLeft + 2 * kModeButtonsStep + kButton + kGap;

constexpr int kUnhideWidth = 60, kUnhideHeight = 74, kUnhideStep = 64;
constexpr int kToolbarUnhideLeft = 540;

constexpr int kRenderLeft = 680, kRenderWidth = 300, kRenderHeight = 80;
constexpr int kBarHeight = 14;

}  // namespace

TopAreaPlaces MainWindowTopArea(int width) {
  TopAreaPlaces p;
  p.preferences = {width - 140, kButtonTop};
  p.help = {width - 80, kButtonTop};
  // How far right what stands between the mode buttons and Preferences may reach.
  const int reach = p.preferences.X - kGap;

  const int properties = std::min(kToolbarUnhideLeft + kUnhideStep, reach - kUnhideWidth);
  p.propertiesUnhide = Bounds(properties, kPanelTop, kUnhideWidth, kUnhideHeight);
  const int toolbar = std::min(kToolbarUnhideLeft, properties - kUnhideStep);
  p.toolbarUnhide = Bounds(toolbar, kPanelTop, kUnhideWidth, kUnhideHeight);

  RenderPanelPlaces& r = p.render;
  r.autoRender = {8, 8};
  r.autoRenderLabel = {32, 11};
  if (const int left = std::min(kRenderLeft, reach - kRenderWidth); left >= kFreeLeft) {
    // The buttons beside the check box, the progress bar along the bottom.
    r.panel = Bounds(left, kPanelTop, kRenderWidth, kRenderHeight);
    r.doRender = {120, 4};
    r.renderPilot = {160, 4};
    r.progressBar = Bounds(8, 50, kRenderWidth - 16, kBarHeight);
  } else {
    // Too narrow for that row: the buttons under the check box, the bar beside them.
    const int w = std::max(0, reach - kFreeLeft);
    r.panel = Bounds(kFreeLeft, kPanelTop, w, kRenderHeight);
    r.doRender = {8, 40};
    r.renderPilot = {48, 40};
    r.progressBar = Bounds(90, 50, std::max(0, w - 98), kBarHeight);
  }
  return p;
}

}  // namespace ryn::roomsmith
