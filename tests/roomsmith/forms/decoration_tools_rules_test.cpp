// The plain rules under decoration mode's gestures: double press timing,
// the drop margin, two-point window spacing, snapped rotation, what the
// toolbar buttons show per selection kind and what Ctrl+C copies.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/DecorationTools.h"

using namespace ryn::roomsmith;

TEST(DecorationRules, DoublePressIsTwoPressesWithin200Milliseconds) {
  struct Case {
    std::uint32_t previous, now;
    bool dbl;
  };
  const Case cases[] = {
      {1000, 1200, true},
      {1000, 1201, false},
      {1000, 1000, true},
      // The 32-bit counter wraps: 100 ms across the wrap is still a double press.
      {0xFFFFFFFFu - 49, 50, true},
      {0xFFFFFFFFu - 150, 49, true},
      {0xFFFFFFFFu - 150, 50, false},
      // Seconds after a wrap are seconds, however close to the wrap the
      // first press came.
      {0xFFFFFFFFu - 10, 5000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDoublePress(c.previous, c.now), c.dbl) << c.previous << " -> " << c.now;
}

TEST(DecorationRules, ADropNeedsThePointerFiveUnitsInsideTheCanvas) {
  struct Case {
    float x, y;
    bool inside;
  };
  const Case cases[] = {{5, 5, true},     {4.99f, 50, false}, {50, 4.99f, false}, {995, 50, true},
                        {995.01f, 50, false}, {50, 795, true}, {50, 795.01f, false}, {500, 400, true}};
  for (const Case& c : cases) EXPECT_EQ(InsideDropMargin(c.x, c.y, 1000, 800), c.inside) << c.x << "," << c.y;
}

TEST(DecorationRules, TheNextTwoPointWindowStartsAGapPastTheLastEnd) {
  const PlanPoint along = NextWindowStart({10, 20}, {50, 20});
  EXPECT_FLOAT_EQ(along.x, 51.05f);
  EXPECT_FLOAT_EQ(along.y, 20);
  const PlanPoint back = NextWindowStart({0, 100}, {0, 40});
  EXPECT_FLOAT_EQ(back.x, 0);
  EXPECT_FLOAT_EQ(back.y, 38.95f);
  const PlanPoint slant = NextWindowStart({0, 0}, {30, 40});
  EXPECT_NEAR(std::hypot(slant.x - 30, slant.y - 40), kWindowGap, 1e-5);
}

TEST(DecorationRules, RotationDragsTurnFreelyOrInWhole30DegreeSteps) {
  // Free: 1.8 degrees per unit to the right, nothing kept back.
  RotationTurn t = TurnForDrag(100, 110, false, 12);
  EXPECT_FLOAT_EQ(t.apply, 18);
  EXPECT_FLOAT_EQ(t.accumulator, 0);
  // Snapped: 10 units (18 degrees) round to one step, 5 (9 degrees) to none...
  t = TurnForDrag(100, 110, true, 0);
  EXPECT_FLOAT_EQ(t.apply, 30) << "18 rounds to one step";
  EXPECT_FLOAT_EQ(t.accumulator, -12);
  t = TurnForDrag(100, 105, true, 0);
  EXPECT_FLOAT_EQ(t.apply, 0);
  EXPECT_FLOAT_EQ(t.accumulator, 9);
  // ...and what is left over counts toward the next step, either way.
  t = TurnForDrag(105, 110, true, 9);
  EXPECT_FLOAT_EQ(t.apply, 30);
  EXPECT_FLOAT_EQ(t.accumulator, -12);
  t = TurnForDrag(110, 90, true, 0);
  EXPECT_FLOAT_EQ(t.apply, -30);
  EXPECT_FLOAT_EQ(t.accumulator, -6);
  EXPECT_EQ(kSnapRotationKey, ssAlt);
  EXPECT_EQ(kSnapGroupRotationKey, ssShift);
}

TEST(DecorationRules, ToolbarButtonStatesFollowTheSelectionKind) {
  constexpr auto N = BSNormal, D = BSDisabled;
  SelectionFacts none;
  SelectionFacts furniture{.furniture = true};
  SelectionFacts opening{.opening = true};
  SelectionFacts stair{.stair = true};
  SelectionFacts group{.lampGroup = true};
  SelectionFacts lamp{.lamp = true};
  SelectionFacts everything{true, true, true, true, true};
  struct Case {
    int kind;
    SelectionFacts selected;
    ToolbarStates rotateDeleteMirror;
  };
  const Case cases[] = {
      {kSelectFurniture, none, {D, D, D}},         {kSelectFurniture, furniture, {N, N, N}},
      {kSelectFurniture, opening, {D, D, D}},      {kSelectRooms, none, {N, D, N}},
      {kSelectRooms, everything, {N, D, N}},       {kSelectWindows, none, {D, D, D}},
      {kSelectWindows, opening, {D, N, N}},        {kSelectDoors, opening, {D, N, N}},
      {kSelectDoors, furniture, {D, D, D}},        {kSelectStairs, none, {D, D, D}},
      {kSelectStairs, stair, {D, N, D}},           {kSelectPerimeters, everything, {D, D, D}},
      {kSelectLights, none, {D, D, D}},            {kSelectLights, lamp, {D, N, D}},
      {kSelectLights, group, {N, N, D}},
  };
  for (const Case& c : cases) {
    const auto states = ToolbarStatesFor(c.kind, c.selected);
    ASSERT_TRUE(states.has_value()) << "kind " << c.kind;
    EXPECT_EQ(*states, c.rotateDeleteMirror) << "kind " << c.kind;
  }
  EXPECT_FALSE(ToolbarStatesFor(kSelectNothing, everything).has_value());
  EXPECT_FALSE(ToolbarStatesFor(kSelectTwoPointWindow, everything).has_value());
}

TEST(DecorationRules, CopyTakesTheCarriedItemOrTheOnlySelectedOne) {
  uSetFurniture set;
  uFurniture* a = &set.Add(std::make_unique<uFurniture>());
  uFurniture* b = &set.Add(std::make_unique<uFurniture>());
  EXPECT_EQ(FurnitureToCopy(nullptr, set), nullptr) << "nothing selected";
  a->SetSelected(true);
  EXPECT_EQ(FurnitureToCopy(nullptr, set), a);
  b->SetSelected(true);
  EXPECT_EQ(FurnitureToCopy(nullptr, set), nullptr) << "two selected copy nothing";
  uFurniture carried;
  EXPECT_EQ(FurnitureToCopy(&carried, set), &carried);
}
