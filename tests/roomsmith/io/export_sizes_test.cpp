/*
 * Checks the export-size helpers: how an area of the canvas is fitted and normalised, how it is
 * sized onto a sheet in inches, pixels and dots per inch, how text typed into one size field is
 * parsed and sets the others, and how the exported file name follows the chosen filter. Most tests
 * build an ExportArea, run InitialSizes on it, then TypeSize or ApplySizeMode, and check every
 * size after each step. Ignored or refused input must leave the sizes exactly as they were.
 */
#include <gtest/gtest.h>

#include "io/ExportSizes.h"

namespace ryn::roomsmith {
namespace {

// Builds an area from two corners and normalises it against a 2000 x 1500 canvas. This puts the
// corners in order and fills in width and height, so (400,300)-(100,50) becomes x1 100, width 300,
// height 250.
ExportArea Area(float x1, float y1, float x2, float y2) {
  ExportArea a{x1, y1, x2, y2};
  NormaliseArea(a, 2000, 1500);
  return a;
}

TEST(ExportSizes, ASquareAreaFillsTheSheetsWidth) {
  // With the global flag set and no content, the area is a 200 x 200 square centred on the
  // 2048-wide canvas: (2048 - 200) / 2 = 924.
  const ExportArea a = FitArea(true, 2048, 1536, {}, {});
  EXPECT_FLOAT_EQ(a.x1, 924);
  EXPECT_FLOAT_EQ(a.width, 200);
  EXPECT_FLOAT_EQ(a.height, 200);
  // A square area fills the sheet's width, and 150 dpi is the starting resolution; ShownInches
  // gives two decimals, and ExportPixels gives the whole pixel count that is written.
  const ExportSizes s = InitialSizes(a);
  EXPECT_EQ(ShownInches(s.printWidth), "8.26");
  EXPECT_EQ(ShownInches(s.printHeight), "8.26");
  EXPECT_EQ(ExportPixels(s.outputWidth), 1240);
  EXPECT_EQ(ExportPixels(s.outputHeight), 1240);
  EXPECT_EQ(ShownResolution(s.dpi), "150");
}

TEST(ExportSizes, AWideAreaTurnsTheSheetAndWritesOnePixelLessThanShown) {
  // A 400 x 200 area is wider than tall, so the sheet's long side, 11.69 inches, becomes the width
  // and the height is half of it. At 150 dpi the width is 11.692913 × 150 ≈ 1753.94 pixels: it is
  // shown rounded as 1754 and written without its fraction as 1753; the height, about 876.97,
  // becomes 877 and 876 the same way.
  const ExportSizes s = InitialSizes(Area(100, 100, 500, 300));
  EXPECT_EQ(ShownInches(s.printWidth), "11.69");
  EXPECT_EQ(ShownInches(s.printHeight), "5.84");
  EXPECT_EQ(ShownPixels(s.outputWidth), "1754");
  EXPECT_EQ(ShownPixels(s.outputHeight), "877");
  EXPECT_EQ(ExportPixels(s.outputWidth), 1753);
  EXPECT_EQ(ExportPixels(s.outputHeight), 876);
  // A tall area keeps the sheet upright; one of the sheet's shape fills it.
  const PrintSize tall = FitToSheet(kSheetWidth, kSheetHeight, 100, 400);
  EXPECT_FLOAT_EQ(tall.height, kSheetHeight);
  EXPECT_NEAR(tall.width, kSheetHeight / 4, 1e-5);
  const PrintSize same = FitToSheet(kSheetWidth, kSheetHeight, kSheetWidth, kSheetHeight);
  EXPECT_NEAR(same.width, kSheetWidth, 1e-5);
  EXPECT_NEAR(same.height, kSheetHeight, 1e-5);
}

TEST(ExportSizes, TheFittedPlanAreaHoldsWallsAndFurnitureWithAMarginInsideTheCanvas) {
  const PlanBox walls{200, 740, 200, 440}, furniture{300, 900, 250, 300};
  // The fitted area covers both boxes with a margin of 30. The walls and furniture together span x
  // 200 to 900 and y 200 to 440, so the area runs 170 to 930 by 170 to 470.
  const ExportArea a = FitArea(false, 2000, 1500, walls, furniture);
  EXPECT_FLOAT_EQ(a.x1, 170);
  EXPECT_FLOAT_EQ(a.x2, 930);
  EXPECT_FLOAT_EQ(a.y1, 170);
  EXPECT_FLOAT_EQ(a.y2, 470);
  // Content at the edges stops at the canvas; corners come in any order.
  const ExportArea edge = FitArea(false, 800, 600, {10, 790, 5, 595}, {800, 0, 600, 0});
  EXPECT_FLOAT_EQ(edge.x1, 0);
  EXPECT_FLOAT_EQ(edge.x2, 800);
  EXPECT_FLOAT_EQ(edge.height, 600);
  const ExportArea swapped = Area(400, 300, 100, 50);
  EXPECT_FLOAT_EQ(swapped.x1, 100);
  EXPECT_FLOAT_EQ(swapped.width, 300);
  EXPECT_FLOAT_EQ(swapped.height, 250);
}

TEST(ExportSizes, TheGlobalViewShowsTheWholeCanvasUnstretched) {
  const ExportArea fitted = Area(170, 170, 770, 470);
  // Without the global view, the region is the fitted area itself.
  EXPECT_FLOAT_EQ(ExportRegion(false, fitted, 1000, 700, 1753, 876).x1, 170);
  struct Case {
    int width, height;
  };
  // The output shapes are wider than, taller than and equal to the canvas. The region takes the
  // output's aspect ratio around the canvas centre and always holds the whole 1000 x 700 canvas.
  // For 1753 x 876 (about 2:1), the height stays about 700 and the width grows to about 1400, so x
  // runs from about -200 to 1200.
  for (const Case c : {Case{1753, 876}, Case{400, 800}, Case{1000, 700}}) {
    SCOPED_TRACE(c.width);
    const ExportArea r = ExportRegion(true, fitted, 1000, 700, c.width, c.height);
    EXPECT_NEAR(r.width / r.height, static_cast<float>(c.width) / c.height, 1e-4);
    EXPECT_LE(r.x1, 0);
    EXPECT_LE(r.y1, 0);
    EXPECT_GE(r.x2, 1000);
    EXPECT_GE(r.y2, 700);
    EXPECT_NEAR(r.x1 + r.x2, 1000, 1e-3) << "centred";
    EXPECT_NEAR(r.y1 + r.y2, 700, 1e-3);
  }
}

TEST(ExportSizes, EachTypedValueDerivesTheOthers) {
  // Each case types one field into fresh initial sizes of a 2:1 area at 150 dpi. The other fields
  // follow so that pixels = inches × dpi and the 2:1 shape holds. For example, print width 4 gives
  // height 2 and 600 x 300 pixels, and resolution 300 keeps the sheet's inches and doubles the
  // pixels to 3508 x 1754.
  const ExportArea a = Area(0, 0, 400, 200);
  struct Case {
    SizeField field;
    const char* text;
    float outW, outH, printW, printH, dpi;
  };
  // With grouping, "2,400" and "1.200" as pixels mean 2400 and 1200, and "1 500,5" means 1500.5.
  // As a resolution, "1.200" is 1.2 dpi: it keeps the inches, so the width is 11.692913 × 1.2 ≈
  // 14.03 pixels.
  const Case cases[] = {
      {SizeField::OutputWidth, "1000", 1000, 500, 1000 / 150.0f, 500 / 150.0f, 150},
      {SizeField::OutputHeight, " 300 ", 600, 300, 4, 2, 150},
      {SizeField::PrintWidth, "4", 600, 300, 4, 2, 150},
      {SizeField::PrintHeight, "1.5", 450, 225, 3, 1.5f, 150},
      {SizeField::Resolution, "300", 3508, 1754, 11.692913f, 5.8464565f, 300},
      // Pixels may have their thousands grouped in either notation; inches
      // and dots per inch keep a comma or point as their decimal separator.
      {SizeField::OutputWidth, "2,400", 2400, 1200, 16, 8, 150},
      {SizeField::OutputHeight, "1.200", 2400, 1200, 16, 8, 150},
      {SizeField::OutputWidth, "1 500,5", 1500.5f, 750.25f, 1500.5f / 150, 750.25f / 150, 150},
      {SizeField::PrintWidth, "2,400", 360, 180, 2.4f, 1.2f, 150},
      {SizeField::Resolution, "1.200", 14.0315f, 7.01575f, 11.692913f, 5.8464565f, 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExportSizes s = InitialSizes(a);
    // Every case here must be applied; an ignored or refused edit would leave the initial sizes
    // and fail the checks below.
    ASSERT_EQ(TypeSize(s, c.field, c.text, a), EditOutcome::Applied);
    EXPECT_NEAR(s.outputWidth, c.outW, 0.5);
    EXPECT_NEAR(s.outputHeight, c.outH, 0.5);
    EXPECT_NEAR(s.printWidth, c.printW, 1e-3);
    EXPECT_NEAR(s.printHeight, c.printH, 1e-3);
    EXPECT_FLOAT_EQ(s.dpi, c.dpi);
  }
}

TEST(ExportSizes, APrintingSizeSetsTheScaleAndATypedPixelSizeKeepsIt) {
  const ExportArea a = Area(0, 0, 400, 200);
  ExportSizes s = InitialSizes(a);
  // A print width of 4 inches over 400 units of area sets the scale to 4 / 400 = 0.01 inches per
  // unit.
  ASSERT_EQ(TypeSize(s, SizeField::PrintWidth, "4", a), EditOutcome::Applied);
  EXPECT_FLOAT_EQ(s.printScale, 0.01f);
  ASSERT_EQ(TypeSize(s, SizeField::OutputWidth, "2000", a), EditOutcome::Applied);
  EXPECT_FLOAT_EQ(s.printScale, 0.01f);
  // A new area takes its sizes from the earlier scale again.
  ApplySizeMode(s, SizeMode::FromArea, 100, 50);
  EXPECT_FLOAT_EQ(s.printWidth, 1);
  EXPECT_FLOAT_EQ(s.outputWidth, 150);
  EXPECT_FLOAT_EQ(s.outputHeight, 75);
}

TEST(ExportSizes, TypedTextThatMakesNoPictureChangesNothing) {
  const ExportArea a = Area(0, 0, 400, 200);
  struct Case {
    SizeField field;
    const char* text;
    EditOutcome outcome;
  };
  // Ignored covers text that is not read as a size at all, including any exponent form even when
  // its value would be valid, as well as a repeat of the current value. Refused covers text that
  // reads as a number but gives a picture under one pixel or over the cap.
  const Case cases[] = {
      {SizeField::OutputWidth, "abc", EditOutcome::Ignored},
      {SizeField::OutputWidth, "", EditOutcome::Ignored},
      {SizeField::OutputWidth, "12abc", EditOutcome::Ignored},
      {SizeField::OutputWidth, "0", EditOutcome::Ignored},
      {SizeField::OutputHeight, "-5", EditOutcome::Ignored},
      {SizeField::Resolution, "nan", EditOutcome::Ignored},
      {SizeField::OutputWidth, "1e999", EditOutcome::Ignored},
      {SizeField::OutputWidth, "1e3", EditOutcome::Ignored},
      {SizeField::Resolution, "3e2", EditOutcome::Ignored},
      {SizeField::OutputHeight, "2,40", EditOutcome::Ignored},  // 2.4 or 2400: neither is safe to guess
      // Below one pixel: nothing to draw, and the tiles would divide by zero.
      {SizeField::OutputWidth, "0.4", EditOutcome::Refused},
      {SizeField::OutputWidth, "1", EditOutcome::Refused},  // its height would be half a pixel
      {SizeField::PrintWidth, "0.001", EditOutcome::Refused},
      // Beyond the cap: width × height × 4 no longer fits 32 bits.
      {SizeField::OutputWidth, "40000", EditOutcome::Refused},
      {SizeField::OutputHeight, "2000000000", EditOutcome::Refused},
      {SizeField::Resolution, "100000", EditOutcome::Refused},
      // The same printing size to the hundredth is no change.
      {SizeField::PrintWidth, "11.699", EditOutcome::Ignored},
      {SizeField::Resolution, "150.001", EditOutcome::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExportSizes s = InitialSizes(a);
    // Whatever the outcome, the sizes must match this copy taken before typing.
    const ExportSizes before = s;
    EXPECT_EQ(TypeSize(s, c.field, c.text, a), c.outcome);
    EXPECT_EQ(s.outputWidth, before.outputWidth);
    EXPECT_EQ(s.outputHeight, before.outputHeight);
    EXPECT_EQ(s.printWidth, before.printWidth);
    EXPECT_EQ(s.dpi, before.dpi);
  }
}

TEST(ExportSizes, TheBufferSizeIsCountedIn64Bits) {
  // Four bytes per pixel: 1240 × 1240 × 4 = 6,150,400, and 40000 × 40000 × 4 = 6,400,000,000,
  // which needs more than 32 bits.
  EXPECT_EQ(ExportBufferBytes(1240, 1240), 6150400u);
  EXPECT_EQ(ExportBufferBytes(40000, 40000), 6400000000u);
  EXPECT_EQ(ExportBufferBytes(0, 100), 0u);
  // A side just under kMaxExportSide + 1 is still accepted, and any side under one pixel, such as
  // 0.99, is refused.
  EXPECT_TRUE(ExportableSize(kMaxExportSide + 0.9f, 1));
  EXPECT_FALSE(ExportableSize(kMaxExportSide + 1, 1));
  EXPECT_FALSE(ExportableSize(100, 0.99f));
}

TEST(ExportSizes, TheFileTakesTheExtensionOfTheChosenFilter) {
  struct Case {
    const char* chosen;
    int filter;
    const char* written;
  };
  // Filter 2 writes .jpg, and filters 1 and 3 keep .bmp. The extension of another filter is
  // replaced (.bmp becomes .jpg, .JPEG becomes .bmp). Any other extension, such as .plan, stays
  // and gets one appended. A dot in a folder name is not taken as an extension.
  for (const Case c : {Case{"/p/export", 2, "/p/export.jpg"}, Case{"/p/export.bmp", 2, "/p/export.jpg"},
                       Case{"/p/export.bmp", 1, "/p/export.bmp"}, Case{"/p/export.bmp", 3, "/p/export.bmp"},
                       Case{"/p/photo.JPEG", 1, "/p/photo.bmp"}, Case{"/p/my.plan", 1, "/p/my.plan.bmp"},
                       Case{"/p.d/export", 2, "/p.d/export.jpg"}}) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(ExportFileName(c.chosen, c.filter), c.written);
  }
}

}  // namespace
}  // namespace ryn::roomsmith
