// What the save page does from the crop window's Next to a saved file: the
// split at the crop, the adjustment stage over the whole picture and the
// writer; and the layered document of a row of eight pictures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "SaveWindowMath.h"
#include "core/project/ORStitchingProject.h"
#include "core/psd/PsdSavers.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/SmartImage.h"
#include "support/synthetic_images.h"
#include "support/temp_folder.h"
#include "vcl/Graphics.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 4000;
// The crop a full turn keeps: every column, the rows of the picture.
constexpr SaveCrop kCrop{0, 120, kWidth - 1, kHeight - 121};

RgbBuffer Panorama() {
  RgbBuffer b(kWidth, kHeight);
  unsigned char* p = b.Data();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<unsigned char>(x / 7 + y / 5);
      p[1] = static_cast<unsigned char>((x * 3) ^ y);
      p[2] = static_cast<unsigned char>(y / 3);
    }
  return b;
}

// The sliders a user leaves moved: every table and the sharpening at work.
void AdjustStage(const unsigned char* picture, unsigned char* adjusted, int width, int height) {
  AdjustColorsRGB(picture, width, height, 0.6, 0.55, 0.45, 0.6, 0.5, 0.52, 0.48, adjusted);
  SharpenRGB(adjusted, width, height, 0.3, 0.1, adjusted);
}

void BM_AdjustStage(benchmark::State& state) {
  const RgbBuffer pano = Panorama();
  std::unique_ptr<unsigned char[]> adjusted(new unsigned char[pano.Bytes()]);
  for (auto _ : state) {
    AdjustStage(pano.Data(), adjusted.get(), kWidth, kHeight);
    benchmark::DoNotOptimize(adjusted[0]);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_AdjustStage)->Unit(benchmark::kMillisecond);

// Split, adjust, then the writer of the format: what a user waits for
// between Next in the crop window and the file on disk (the JPEG view's
// trial compression included).
void NextToSaved(benchmark::State& state, bool jpeg) {
  rtest::TempFolder folder;
  const RgbBuffer source = Panorama();
  for (auto _ : state) {
    state.PauseTiming();
    RgbBuffer pano(kWidth, kHeight);
    std::memcpy(pano.Data(), source.Data(), source.Bytes());
    state.ResumeTiming();
    SplitPanorama split = SplitAtCrop(pano.Data(), kWidth, kHeight, kCrop);
    pano = RgbBuffer();
    const int w = kCrop.Width(), h = kCrop.Height();
    std::unique_ptr<unsigned char[]> adjusted(new unsigned char[split.crop.Bytes()]);
    AdjustStage(split.crop.Data(), adjusted.get(), w, h);
    std::unique_ptr<TSmartImage_SIRyn> image;
    if (jpeg) image = std::make_unique<TSmartJPG_SIRyn>();
    else image = std::make_unique<TSmartBMP_SIRyn>();
    image->SetPixelFormat(pf24bit);
    image->SetSize(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(image->ScanLine(y), adjusted.get() + static_cast<size_t>(y) * w * 3, w * 3);
    image->HorizontalFOV = 360;
    image->VerticalFOV = 170;
    image->Pitch = 0;
    if (jpeg) {
      auto* j = static_cast<TSmartJPG_SIRyn*>(image.get());
      j->Quality = 95;
      j->CompressToMemory();  // the view's trial
      j->DecompressFromMemory();
      for (int y = 0; y < h; ++y) std::memcpy(image->ScanLine(y), adjusted.get() + static_cast<size_t>(y) * w * 3, w * 3);
      j->CompressToMemory();  // the save's own
    }
    image->SaveToFile(folder / (jpeg ? "pano.jpg" : "pano.bmp"));
  }
}
void BM_NextToSavedJpeg(benchmark::State& state) { NextToSaved(state, true); }
void BM_NextToSavedBmp(benchmark::State& state) { NextToSaved(state, false); }
BENCHMARK(BM_NextToSavedJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NextToSavedBmp)->Unit(benchmark::kMillisecond)->Iterations(3);

// A row of eight 1600 x 1200 pictures 45 degrees apart: the layered
// document made, its composite shown, adjusted and written.
void BM_LayeredRowOfEight(benchmark::State& state) {
  rtest::TempFolder folder;
  StandardORStitchingProject project;
  for (int i = 0; i < 8; ++i) {
    const rtest::Image img = rtest::noiseImage(1600, 1200, 20 + i, 2);
    TBitmap bitmap(img.width, img.height, pf24bit);
    for (int y = 0; y < img.height; ++y) std::memcpy(bitmap.ScanLine(y), img.at(0, y), img.width * 3);
    const std::string path = folder / ("shot" + std::to_string(i) + ".bmp");
    bitmap.SaveToFile(path);
    project.SetImage("shot", path, i);
  }
  project.SetFullPanorama(true);
  project.SetLensHFOV(60);
  for (int i = 0; i < 8; ++i) project.SetImageParameters(i, 45.0 * i, 0, 0);
  project.SetLoopClosingYaw(360);
  for (auto _ : state) {
    std::unique_ptr<PSDSaver> saver = CreatePSDSaver(&project);
    if (!saver) {
      state.SkipWithError("no layered document for the row");
      break;
    }
    std::unique_ptr<unsigned char[]> composite(saver->GetCompositeRGB());
    saver->AdjustColors(0.6, 0.55, 0.45, 0.6, 0.5, 0.52, 0.48);
    if (!saver->Save(folder / "row.psd")) state.SkipWithError("save failed");
    state.counters["width"] = saver->GetWidth();
    state.counters["height"] = saver->GetHeight();
  }
}
BENCHMARK(BM_LayeredRowOfEight)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
