/*
 * Helpers shared by the road tests. SetUp points the update check at a closed local port. The
 * screenshot helpers name each image after the road's number. The modal helpers take a screenshot
 * before running their script. The tests register these scripts before the click that opens the
 * window. A saved panorama is read back and scored against the scene by sampling the scene at the
 * angles its trailer records.
 */
#include "road_support.h"

#include <cmath>
#include <cstdio>

#include "frmHelpTip.h"
#include "frmSavePanorama.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/SmartImage.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"
#include "vcl/Bars.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;

namespace roads {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void Road::SetUp() {
  StitcherWindows::SetUp();
  // The start runs the update check; it must meet no server but a closed port.
  const auto d = ryn::updater::StitcherUpdateDescription();
  ryn::updater::SetRegistryString(ryn::updater::FtpKey(d), "server", "127.0.0.1");
  ryn::updater::SetRegistryString(ryn::updater::FtpKey(d), "port", "1");
}

String Road::ShotName(TControl* window, const String& what) const {
  String name = "road" + IntToStr(number_) + "_" + window->Name();
  if (!what.empty()) name += "-" + what;
  return name;
}

void Road::Shot(TControl* window, const String& what) { Screenshot(window, ShotName(window, what)); }

void Road::ShotModal(const String& formName, std::function<void(TForm*)> script) {
  // The script is copied into the lambda so it still exists when the window opens, after this call
  // has returned.
  ExpectModal(formName, [this, script](TForm* form) {
    Shot(form);
    script(form);
  });
}

void Road::StartAtOpticsSelection() {
  ShotModal("frmHelpTip", [](TForm* form) { Click(Find<TControl>(form, "ButtonOK")); });
  frmStitchingSelection->Show();
  // This waits up to 15 s until every queued modal script has run and the tip has closed.
  ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); }, 15000));
  ASSERT_TRUE(frmStitchingSelection->Visible());
  Shot(frmStitchingSelection);
}

void Road::ExpectRun() {
  ExpectModal("frmStitchingProgress", [this](TForm* form) {
    // Seen while it works: a stage named and under way. A run that ends
    // first is seen as it ended.
    auto* label = Find<TLabel>(form, "Label");
    auto* bar = Find<TProgressBar>(form, "ProgressBar");
    // The wait's result is ignored, so after 30 s a run that still shows no stage is screenshotted
    // as it stands.
    WaitUntil([&] { return !form->Visible() || (!label->Caption().empty() && bar->Position() > 0); }, 30000);
    if (form->Visible()) Shot(form);
  });
}

void Road::SavePanorama(const String& path) {
  ASSERT_TRUE(frmSavePanorama->Visible());
  ExpectSaveDialog(path);
  Click(frmSavePanorama->ButtonNext);
  EXPECT_FALSE(frmSavePanorama->Visible()) << "the save window stays after saving";
}

void WriteJpeg(const String& path, const rtest::Image& picture) {
  ASSERT_TRUE(rtest::SaveJpeg(path, picture, 92)) << path;
}

void WriteBmp(const String& path, const rtest::Image& picture) {
  TBitmap bitmap(picture.width, picture.height, pf24bit);
  // Copying row by row through ScanLine leaves any row padding or order to the bitmap itself; each
  // row is width times 3 bytes.
  for (int y = 0; y < picture.height; ++y)
    std::copy(picture.at(0, y), picture.at(0, y) + picture.width * 3, static_cast<unsigned char*>(bitmap.ScanLine(y)));
  bitmap.SaveToFile(path);
}

std::unique_ptr<TSmartImage_SIRyn> LoadSaved(const String& path) {
  std::unique_ptr<TSmartImage_SIRyn> image;
  // Only a lower-case ".bmp" ending picks BMP, so "x.BMP" is read as a JPEG.
  if (path.size() > 4 && path.substr(path.size() - 4) == ".bmp") image = std::make_unique<TSmartBMP_SIRyn>();
  else image = std::make_unique<TSmartJPG_SIRyn>();
  try {
    image->LoadFromFile(path);
  } catch (const std::exception& e) {
    // A test failure is recorded but nothing aborts here, because the function returns a value;
    // the caller's ASSERT_TRUE on the null result stops the test.
    ADD_FAILURE() << "The saved panorama " << path << " cannot be read: " << e.what();
    return nullptr;
  }
  return image;
}

double DifferenceFromScene(TSmartImage_SIRyn& saved, const rtest::Image& scene, double turn, double lift) {
  const int w = saved.Width(), h = saved.Height();
  const double hfov = saved.HorizontalFOV, vfov = saved.VerticalFOV, pitch = saved.Pitch;
  double sum = 0;
  int lit = 0;
  // Every third pixel is sampled in each direction, starting at 1; a width of 600 gives x = 1, 4,
  // …, 598, which is 200 columns.
  for (int y = 1; y < h; y += 3) {
    const unsigned char* row = static_cast<const unsigned char*>(saved.ScanLine(y));
    for (int x = 1; x < w; x += 3) {
      // The scene is grey: one channel tells.
      const unsigned char got = row[x * 3 + 1];
      // Pixels darker than 4 are left out of both the sum and the count.
      if (got < 4) continue;
      // Columns span hfov from -180; with hfov 360, w 720 and x = 1, lon = 1.5 × 0.5 − 180 =
      // −179.25 before the turn.
      const double lon = (x + 0.5) * hfov / w - 180 + turn;
      const double lat = pitch + vfov / 2 - (y + 0.5) * vfov / h + lift;
      unsigned char truth[3];
      rtest::SamplePanorama(scene, lon * kPi / 180, lat * kPi / 180, truth);
      sum += std::abs(got - truth[1]);
      ++lit;
    }
  }
  // 1e9 matches BestTurn's starting difference, so an image with no lit samples never becomes the
  // best.
  return lit ? sum / lit : 1e9;
}

BestTurn FindTurn(TSmartImage_SIRyn& saved, const rtest::Image& scene) {
  BestTurn best;
  for (int turn = 0; turn < 360; ++turn) {
    const double d = DifferenceFromScene(saved, scene, turn);
    if (d < best.difference) best = {static_cast<double>(turn), d};
  }
  // A quarter of a degree around the best whole one.
  const double whole = best.turn;
  // Seven offsets from −0.75 to +0.75; the 0.76 bound keeps the last step despite rounding in the
  // sum.
  for (double t = whole - 0.75; t <= whole + 0.76; t += 0.25) {
    const double d = DifferenceFromScene(saved, scene, t);
    if (d < best.difference) best = {t, d};
  }
  return best;
}

double YawStep(double a, double b) {
  // fmod keeps the sign of b − a: a = 350, b = 10 gives −340, then 20; a = 10, b = 350 gives 340,
  // then −20.
  double d = std::fmod(b - a, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

}  // namespace roads
