/*
 * Reads back what the save window wrote and drives the stitcher's wizard windows for the row
 * roads. ReadPsd walks a layered document's header and layer records through a big-endian Reader
 * that reports overruns. ReadSavedPanorama loads a JPEG or BMP into pixels plus its panorama data,
 * and DistanceToMoon compares those against the moon panorama at the best turn. RoadTest's steps
 * follow the wizard's order: StartProgram, WriteShots and OpenRow, ContinueRow, then SaveFromCrop.
 * Each step arms the modal windows it expects before the click that opens them, and Shot names
 * every screenshot after the road chosen with SetRoad.
 */
#include "row_road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "SaveWindowMath.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "frmCrop.h"
#include "frmHelpTip.h"
#include "frmORMain.h"
#include "frmSavePanorama.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "imagefiles/SmartImage.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;
using namespace ryn::stitcher;

namespace rowroads {

namespace {

// A file that cannot be opened gives an empty vector, so the first Take on it fails and leaves ok
// false.
std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Big-endian reads that fail softly past the end.
struct Reader {
  // Held by reference: the Reader must not outlive the bytes it reads.
  const std::vector<unsigned char>& b;
  std::size_t at = 0;
  bool ok = true;
  // Reads up to four bytes, most significant first, so bytes 00 01 give 1. On an overrun it
  // returns 0, sets ok false and leaves at where it was.
  std::uint32_t Take(int bytes) {
    if (at + static_cast<std::size_t>(bytes) > b.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at++];
    return v;
  }
  // Moves at even past the end, so every later Take fails as well; ok never turns true again.
  void Skip(std::size_t n) {
    if (at + n > b.size()) ok = false;
    at += n;
  }
};

}  // namespace

PsdFile ReadPsd(const std::string& path) {
  const std::vector<unsigned char> bytes = FileBytes(path);
  PsdFile psd;
  Reader r{bytes};
  if (r.Take(4) != 0x38425053u || r.Take(2) != 1) return psd;  // "8BPS", version 1
  // Six reserved header bytes.
  r.Skip(6);
  psd.channels = static_cast<int>(r.Take(2));
  psd.height = static_cast<int>(r.Take(4));
  psd.width = static_cast<int>(r.Take(4));
  psd.depth = static_cast<int>(r.Take(2));
  psd.colourMode = static_cast<int>(r.Take(2));
  // Each of these sections starts with its own four-byte length, and the whole section is skipped
  // by it.
  r.Skip(r.Take(4));  // colour mode data
  r.Skip(r.Take(4));  // image resources
  const std::size_t layerAndMaskLength = r.Take(4);
  // The section's end is fixed before the layer records are read, so the merged picture is found
  // there however much of those records was read.
  const std::size_t layerAndMaskEnd = r.at + layerAndMaskLength;
  if (layerAndMaskLength > 0) {
    r.Take(4);  // layer info length
    // The count is taken as a signed 16-bit value and made positive, so a negative count is
    // accepted: 0xFFF7 reads as -9 and gives 9 layers.
    const int count = std::abs(static_cast<std::int16_t>(r.Take(2)));
    for (int i = 0; i < count && r.ok; ++i) {
      TCropRect l;
      l.top = static_cast<std::int32_t>(r.Take(4));
      l.left = static_cast<std::int32_t>(r.Take(4));
      l.bottom = static_cast<std::int32_t>(r.Take(4));
      l.right = static_cast<std::int32_t>(r.Take(4));
      const int channels = static_cast<int>(r.Take(2));
      // Six bytes per channel record.
      r.Skip(6u * static_cast<std::size_t>(channels));
      r.Skip(12);  // blend signature, key, opacity, clipping, flags, filler
      r.Skip(r.Take(4));  // extra data: mask, blending ranges, name
      psd.layers.push_back(l);
    }
  }
  // Jumps to the end of the layer and mask section, whatever the layer loop consumed.
  r.at = layerAndMaskEnd;
  // The merged picture follows: its compression word must be there.
  const std::uint32_t compression = r.Take(2);
  // readable needs every read to have stayed in bounds, a compression word of 0 or 1, depth 8 and
  // colour mode 3.
  psd.readable = r.ok && compression <= 1 && psd.depth == 8 && psd.colourMode == 3;
  return psd;
}

SavedPanorama ReadSavedPanorama(const std::string& path) {
  SavedPanorama saved;
  // Only a lowercase ".jpg" ending picks the JPEG loader; ".JPG", ".jpeg" or any other path is
  // loaded as a BMP.
  const bool jpeg = path.size() > 4 && path.substr(path.size() - 4) == ".jpg";
  TSmartJPG_SIRyn jpg;
  TSmartBMP_SIRyn bmp;
  TSmartImage_SIRyn& image = jpeg ? static_cast<TSmartImage_SIRyn&>(jpg) : bmp;
  // A load that throws gives readable false with size zero.
  try {
    image.LoadFromFile(path);
  } catch (const std::exception&) {
    return saved;
  }
  saved.readable = true;
  saved.width = image.Width();
  saved.height = image.Height();
  saved.data = image.SmartData();
  saved.pixels = rtest::Image(saved.width, saved.height);
  for (int y = 0; y < saved.height; ++y) {
    const unsigned char* row = static_cast<const unsigned char*>(image.ScanLine(y));
    // Copies three bytes per pixel of scan line y into row y of pixels.
    std::copy(row, row + saved.width * 3, saved.pixels.at(0, y));
  }
  return saved;
}

double DistanceToMoon(const SavedPanorama& saved, double* turn) {
  const rtest::Image& moon = rtest::MoonPanorama();
  const ryn::imagefiles::SmartPanoramaData& a = saved.data;
  // 255 is the largest possible mean difference per byte, so an unreadable or empty panorama
  // counts as farthest off.
  if (!saved.readable || saved.width <= 0 || saved.height <= 0) return 255;
  const double d = 3.14159265358979323846 / 180;
  // Samples every stride-th pixel, starting at stride/2. Each pixel centre gets a latitude from
  // Pitch and VerticalFOV, top edge at Pitch + VFOV/2, and a longitude from the left edge at, and
  // its bytes are compared with the moon there. For height 300, VFOV 60 and Pitch 0, row 0 lies at
  // latitude 30 - 0.5*0.2 = 29.9.
  auto distance = [&](double at, int stride) {
    double sum = 0;
    long n = 0;
    for (int y = stride / 2; y < saved.height; y += stride) {
      const double lat = a.Pitch + a.VerticalFOV / 2 - (y + 0.5) * a.VerticalFOV / saved.height;
      for (int x = stride / 2; x < saved.width; x += stride) {
        const double lon = at + (x + 0.5) * a.HorizontalFOV / saved.width;
        unsigned char truth[3];
        rtest::SamplePanorama(moon, std::remainder(lon, 360.0) * d, lat * d, truth);
        const unsigned char* p = saved.pixels.at(x, y);
        for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - truth[c]);
        n += 3;
      }
    }
    // A grid with no samples counts as farthest off.
    return n ? sum / n : 255.0;
  };
  // The moon has 1024 pixels a turn. A panorama saved at a camera's size has
  // some fourteen pixels to each of the moon's along a row, a small road's
  // one or two: the grids are spread by a third of that ratio, so that they
  // fall on the moon's pixels no sparser than on a small road's panorama
  // (whose grids stay as they are) and a large one costs a sixteenth.
  const double perMoonPixel = saved.width / a.HorizontalFOV * 360.0 / moon.width;
  const int spread = std::max(1, static_cast<int>(perMoonPixel / 3));
  // Whole degrees first on a sparse grid, then finely around the best.
  double best = 0, bestDistance = 1e9;
  // 360 evaluations at a stride of 8*spread. The strict < keeps the first degree among equal
  // distances.
  for (int deg = 0; deg < 360; ++deg)
    if (const double e = distance(deg, 8 * spread); e < bestDistance) bestDistance = e, best = deg;
  const double coarse = best;
  // Reset so that only the fine pass decides the returned distance.
  bestDistance = 1e9;
  // About 61 steps of 0.05 degrees at a stride of 3*spread. best can fall outside 0..360 here: a
  // coarse 0 can give -1.2.
  for (double at = coarse - 1.5; at <= coarse + 1.5; at += 0.05)
    if (const double e = distance(at, 3 * spread); e < bestDistance) bestDistance = e, best = at;
  // Wrapped into -180..180, so 359.6 is reported as -0.4.
  if (turn) *turn = std::remainder(best, 360.0);
  return bestDistance;
}

TCropAngles AnglesTheSaveWrites() {
  const TCropRect c = frmCrop->Crop();
  // TCropRect's fields are passed in the order left, top, right, bottom, with the crop window's
  // result size, fields of view and pitch.
  const CropAngles a = AnglesOfCrop(frmCrop->Result().Width(), frmCrop->Result().Height(), frmCrop->ResultHFOV(),
                                    frmCrop->ResultVFOV(), frmCrop->ResultPitch(), {c.left, c.top, c.right, c.bottom});
  return {a.hfov, a.vfov, a.pitch};
}

void RoadTest::SetUp() {
  // The base windows fixture is set up first; the assertion stops a test early when the moon
  // panorama cannot be had to cut shots from.
  StitcherWindows::SetUp();
  // Real runs of the real libraries behind modal windows: time enough on a
  // busy machine.
  SetModalDeadline(240000);
  ASSERT_GT(rtest::MoonPanorama().width, 0);
}

void RoadTest::Shot(TControl* control, const std::string& window) { Screenshot(control, road_ + "_" + window); }

void RoadTest::StartProgram() {
  // The automatic update check is due, against a server that is not there.
  namespace upd = ryn::updater;
  const upd::UpdateDescription d = upd::StitcherUpdateDescription();
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", "1/1/2000");
  upd::SetRegistryString(upd::FtpKey(d), "server", "127.0.0.1");
  upd::SetRegistryString(upd::FtpKey(d), "port", "1");
  // Armed before Show, so the welcome window is answered and pictured as soon as it opens.
  ExpectModal("frmHelpTip", [this](TForm* form) {
    Shot(form, "frmHelpTip");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  frmStitchingSelection->Show();
  // The screenshot waits until no scripts are pending and the welcome window has closed.
  ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); }));
  Pump(30);
  Shot(frmStitchingSelection, "frmStitchingSelection");
}

std::vector<String> RoadTest::WriteShots(const std::string& stem, int width, int height, double hfov,
                                         const std::vector<Aim>& aims) {
  std::vector<String> files;
  for (std::size_t i = 0; i < aims.size(); ++i) {
    // Files are numbered from 10: stem "moon" gives moon10.bmp, moon11.bmp and so on, names of
    // equal length up to 90 shots.
    const String path = PathOf(stem + std::to_string(10 + i) + ".bmp");
    rtest::WriteBmp(path, rtest::RectilinearShot(rtest::MoonPanorama(), width, height, hfov, aims[i].yaw,
                                                 aims[i].pitch, aims[i].roll));
    files.push_back(path);
  }
  return files;
}

void RoadTest::OpenRow(const std::vector<String>& files) {
  // Answers the picture dialog with the files in the order given while this object lives, through
  // the click below.
  stitchertest::MultiFileDialogs dialogs;
  dialogs.Choose(files);
  ExpectModal("frmResize", [this](TForm* form) {
    Shot(form, "frmResize");
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ExpectModal("frmLoadingImages", [this](TForm* form) { Shot(form, "frmLoadingImages"); });
  // Both modal windows are armed before this click, which opens the dialog, the resize window and
  // the loading window.
  Click(frmStitchingSelection->ButtonOneRow);
  ASSERT_TRUE(frmORMain->Visible());
  ASSERT_EQ(frmORMain->Project()->GetImageCount(), static_cast<int>(files.size()));
  EXPECT_FALSE(frmStitchingSelection->Visible());
  Pump(30);
  Shot(frmORMain, "frmORMain");
}

void RoadTest::ExpectRun() {
  ExpectModal("frmStitchingProgress", [this](TForm* form) {
    TProgressBar* bar = Find<TProgressBar>(form, "ProgressBar");
    // Waits up to 60 s for the run to report progress before the picture.
    WaitUntil([bar] { return bar->Position() > 0; }, 60000);
    Shot(form, "frmStitchingProgress");
  });
}

void RoadTest::ContinueRow(bool full, bool automatic) {
  // The expectations are armed in the order the windows open on the ButtonNext click below; the
  // flags choose which button each one gets.
  ExpectModal("frmORStitchingSettings", [this, full](TForm* form) {
    Shot(form, "frmORStitchingSettings");
    Click(Find<TControl>(form, full ? "ButtonFull" : "ButtonPartial"));
  });
  ExpectModal("frmStitchingModeSelection", [this, automatic](TForm* form) {
    Shot(form, "frmStitchingModeSelection");
    Click(Find<TControl>(form, automatic ? "ButtonAutomatic" : "ButtonManual"));
  });
  if (automatic) {
    ExpectRun();
  } else {
    ExpectModal("frmPointsSelectionProgress", [this](TForm* form) { Shot(form, "frmPointsSelectionProgress"); });
  }
  Click(frmORMain->ButtonNext);
  EXPECT_FALSE(frmORMain->Visible());
}

void RoadTest::SaveFromCrop(int format, const String& path, TPoint* size) {
  ASSERT_TRUE(frmCrop->Visible());
  Click(frmCrop->ButtonNext);
  ASSERT_TRUE(frmSavePanorama->Visible());
  EXPECT_FALSE(frmCrop->Visible());
  // When the format differs, the change handler is called directly so that the save window reacts
  // as to a user's choice.
  if (format != frmSavePanorama->Format()) {
    frmSavePanorama->ComboBoxFormat->SetItemIndex(format);
    frmSavePanorama->ComboBoxFormat->OnChange(frmSavePanorama->ComboBoxFormat);
  }
  ASSERT_EQ(frmSavePanorama->Format(), format);
  // Waits for the save window to finish its work before the picture and the size are taken.
  ASSERT_TRUE(WaitUntil([] { return !frmSavePanorama->Busy(); }, 60000));
  Pump(30);
  // Indexed by format, so format must lie in 0..3.
  static const char* const kFormats[] = {"jpg", "bmp", "cube", "psd"};
  Shot(frmSavePanorama, std::string("frmSavePanorama_") + kFormats[format]);
  if (size) *size = {frmSavePanorama->CurrentWidth(), frmSavePanorama->CurrentHeight()};
  // The save dialog's answer is armed before the click that opens it.
  ExpectSaveDialog(path);
  Click(frmSavePanorama->ButtonNext);
  // A save that worked hands the panorama back to the crop window.
  EXPECT_FALSE(frmSavePanorama->Visible());
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_TRUE(frmCrop->AfterSave());
}

// Null when the crop window's project is not an ORStitchingProject; the tests check for that.
ORStitchingProject* RoadTest::RowProject() { return dynamic_cast<ORStitchingProject*>(frmCrop->Project()); }

}  // namespace rowroads
