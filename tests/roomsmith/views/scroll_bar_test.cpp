/*
 * Exercises uScrollBar on a slider built the way the forms lay one out: Build places a track
 * picture filling a host panel and an indicator button on it, hands all three to the bar and
 * records every OnChange value in calls. With a 200-pixel track the 20-pixel indicator travels 200
 * - 20 = 180 pixels, so position p puts it at int(p * 180). The cases check clamping by both
 * setters, that only SetPosition and the mouse call back, timed paging towards a pressed place,
 * dragging, the vertical layout and a track with no room at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../EditorHarness.h"
#include "views/ScrollBar.h"

using namespace vcltest;

namespace {

// A slider as the forms lay one out: a host panel, a track picture filling
// it and an indicator button, 20 pixels long, on the track.
class Slider : public ::testing::Test {
 protected:
  // The host is trackLength by 20 pixels when horizontal and 20 by trackLength otherwise; the bar
  // is made only after AfterConstruction, and its direction and OnChange are set before the form
  // is shown, so each test starts from a laid-out, visible slider.
  void Build(int trackLength, bool horizontal = true) {
    form = rtest::NewForm("frmSlider", Bounds(100, 100, 320, 320));
    host = new TPanel(form);
    host->SetParent(form);
    host->SetBevelOuter(bvNone);
    host->SetBounds(20, 20, horizontal ? trackLength : 20, horizontal ? 20 : trackLength);
    track = new TImage(form);
    track->SetName("Track");
    track->SetParent(host);
    track->SetBounds(0, 0, host->Width(), host->Height());
    track->SetStretch(true);
    track->Picture()->Assign(rtest::Solid(8, 8, RGB(90, 100, 120)).get());
    // AutoSize sizes the indicator from its state picture; the cases below count on it being 20
    // pixels long along either axis.
    indicator = new TImageButtonRyn(form);
    indicator->SetName("Indicator");
    indicator->SetParent(host);
    indicator->SetAutoSize(true);
    indicator->SetStateImage(rtest::Solid(80, 20, RGB(240, 160, 40)).get());
    form->AfterConstruction();
    bar = std::make_unique<uScrollBar>(host, track, indicator);
    bar->SetHorizontal(horizontal);
    bar->OnChange = [this](float v) { calls.push_back(v); };
    ASSERT_TRUE(ShowAndWait(form));
  }
  // Only the bar is released here; the panel, image and button were created with the form as their
  // owner.
  void TearDown() override { bar.reset(); }

  // The indicator's offset along the bar's axis, so the same expectations serve horizontal and
  // vertical sliders.
  int IndicatorAt() const { return bar->Horizontal() ? indicator->Left() : indicator->Top(); }

  TForm* form = nullptr;
  TPanel* host = nullptr;
  TImage* track = nullptr;
  TImageButtonRyn* indicator = nullptr;
  std::unique_ptr<uScrollBar> bar;
  std::vector<float> calls;
};

}  // namespace

TEST_F(Slider, SettersClampAndPlaceTheIndicator) {
  Build(200);
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.5f);
  const struct {
    float set;
    float value;
    int at;
  } cases[] = {{1.7f, 1.0f, 180}, {-0.2f, 0.0f, 0}, {0.5f, 0.5f, 90}, {0.33f, 0.33f, 59}, {NAN, 0.0f, 0}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(bar->SetPositionQuiet(c.set), c.value) << c.set;
    EXPECT_EQ(IndicatorAt(), c.at) << c.set;
  }
  EXPECT_TRUE(calls.empty()) << "the quiet setter never calls back";
  // Unlike the quiet setter, SetPosition reports the new value through OnChange, exactly once.
  bar->SetPosition(0.25f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0], 0.25f);
  Screenshot(form, "quarter");
}

// Disabled, the indicator shows its disabled state and the value stays 0.3: the quiet setter
// returns it unchanged, SetPosition and a track click change nothing, nothing calls back and no
// paging starts.
TEST_F(Slider, DisabledKeepsItsValueAndIgnoresTheMouse) {
  Build(200);
  bar->SetPositionQuiet(0.3f);
  bar->SetEnabled(false);
  EXPECT_EQ(indicator->GetState(), BSDisabled);
  EXPECT_FLOAT_EQ(bar->SetPositionQuiet(0.9f), 0.3f);
  bar->SetPosition(0.9f);
  Click(track, {190, 10});
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.3f);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(bar->Paging());
  Screenshot(form, "disabled");
  bar->SetEnabled(true);
  EXPECT_EQ(indicator->GetState(), BSNormal);
  bar->SetPosition(0.9f);
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.9f);
}

// Holding the mouse on the track pages by 0.15 per tick and stops exactly on
// the place under the mouse, in either direction.
TEST_F(Slider, PagingStopsExactlyAtThePressedPlace) {
  Build(200);
  bar->SetPositionQuiet(0.0f);
  Press(track, {150, 10});  // target (150 - 10) / 180
  const float target = 140.0f / 180.0f;
  EXPECT_FLOAT_EQ(bar->PageTarget(), target);
  // Paging runs on a timer, so the test waits up to 3 seconds for it to stop by itself. From 0
  // towards 140 / 180 (about 0.778) it steps 0.15, 0.30, 0.45, 0.60, 0.75 and then lands on the
  // target instead of passing it: six calls, with the indicator at pixel 140.
  ASSERT_TRUE(WaitUntil([&] { return !bar->Paging(); }, 3000));
  Release(track, {150, 10});
  ASSERT_EQ(calls.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(calls[i], 0.15f * (i + 1), 1e-5f);
  EXPECT_EQ(calls.back(), target);
  EXPECT_EQ(IndicatorAt(), static_cast<int>(target * 180));

  calls.clear();
  Press(track, {25, 10});  // target 15 / 180, below the value
  ASSERT_TRUE(WaitUntil([&] { return !bar->Paging(); }, 3000));
  Release(track, {25, 10});
  ASSERT_FALSE(calls.empty());
  // Paging back down starts below the earlier value and ends exactly on 15 / 180.
  EXPECT_LT(calls.front(), target);
  EXPECT_EQ(calls.back(), 15.0f / 180.0f);
}

// The first step is taken on the press itself: releasing at once stops paging with the value at
// 0.15.
TEST_F(Slider, ReleasingTheTrackStopsPaging) {
  Build(200);
  bar->SetPositionQuiet(0.0f);
  Press(track, {195, 10});
  EXPECT_TRUE(bar->Paging());
  Release(track, {195, 10});
  EXPECT_FALSE(bar->Paging());
  EXPECT_NEAR(bar->GetPosition(), 0.15f, 1e-6f);
}

// The press at x = 5 inside the indicator is the grip and moves count from it, so x = 95 is 90
// pixels on, 90 / 180 = 0.5; moves far past either end clamp to 1 and 0, with the indicator at 180
// and 0.
TEST_F(Slider, DraggingFollowsTheMouseAndStopsAtTheEnds) {
  Build(200);
  bar->SetPositionQuiet(0.0f);
  Press(indicator, {5, 10});
  EXPECT_TRUE(bar->Dragging());
  MoveTo(indicator, {95, 10});  // 90 pixels on: half of the range
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.5f);
  EXPECT_EQ(IndicatorAt(), 90);
  MoveTo(indicator, {500, 10});
  EXPECT_FLOAT_EQ(bar->GetPosition(), 1.0f);
  EXPECT_EQ(IndicatorAt(), 180);
  MoveTo(indicator, {-400, 10});
  EXPECT_FLOAT_EQ(bar->GetPosition(), 0.0f);
  EXPECT_EQ(IndicatorAt(), 0);
  Release(indicator, {-400, 10});
  EXPECT_FALSE(bar->Dragging());
  // Every move of the drag told the owner.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], 0.5f);
  EXPECT_EQ(calls[1], 1.0f);
  EXPECT_EQ(calls.back(), 0.0f);
}

// A 150-pixel vertical track gives 150 - 20 = 130 pixels of travel, so 1.0 puts the indicator's
// top at 130 while its left stays 0; pressing near the top pages down to (10 - 10) / 130 = 0.
TEST_F(Slider, VerticalSliderRunsDownTheTrack) {
  Build(150, false);
  bar->SetPositionQuiet(1.0f);
  EXPECT_EQ(indicator->Top(), 130);
  EXPECT_EQ(indicator->Left(), 0);
  Press(track, {10, 10});
  ASSERT_TRUE(WaitUntil([&] { return !bar->Paging(); }, 3000));
  Release(track, {10, 10});
  EXPECT_EQ(bar->GetPosition(), 0.0f);
  Screenshot(form, "vertical");
}

// A track no longer than its indicator leaves no room: the divisions by the
// range must not make NaN of the value.
TEST_F(Slider, NoRoomToMoveGivesNoNaN) {
  // Track and indicator are both 20 pixels, leaving a travel of 0: every value keeps the indicator
  // at 0, and neither a drag nor a click may give NaN or start paging.
  Build(20);
  bar->SetPositionQuiet(0.4f);
  EXPECT_EQ(IndicatorAt(), 0);
  Press(indicator, {5, 10});
  MoveTo(indicator, {15, 10});
  Release(indicator, {15, 10});
  EXPECT_FALSE(std::isnan(bar->GetPosition()));
  EXPECT_EQ(IndicatorAt(), 0);
  Click(track, {10, 10});
  EXPECT_FALSE(std::isnan(bar->GetPosition()));
  EXPECT_FALSE(bar->Paging());
  for (float v : calls) EXPECT_FALSE(std::isnan(v));
}
