// The road of a full row of eight ordinary pictures through the stitcher's
// own windows, timed from the Continue of the one-row source window (full
// turn, automatic) to the JPEG on disk: the run in the progress window, the
// crop window, the save window and its writer. The user's answers come at
// once, so the time is what the user waits for.
//
//   roads_row_bench [benchmark flags]
//
// The shots are 2400 x 1800, cut from the 2048 x 1024 moon panorama named by
// RYN_PANORAMA (see bench_panorama.h); without it the benchmark says so and
// stops. The argument is the size the pictures are stitched at, in
// per cent: 100 as chosen, 50 as the resize window recommends for them.
// Peak memory is the process's: run one size per process
// (--benchmark_filter=.../100) for a figure of that size alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench_panorama.h"
#include "StitcherStart.h"
#include "core/project/ORStitchingProject.h"
#include "frmCrop.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmORStitchingSettings.h"
#include "frmSavePanorama.h"
#include "frmStitchingModeSelection.h"
#include "settings/SettingsStore.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

using namespace ryn::stitcher;

namespace {

constexpr int kShots = 8;
constexpr int kWidth = 2400, kHeight = 1800;

rtest::TempFolder* gWork = nullptr;
std::vector<String> gShots;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

rtest::Image LoadPanorama() {
  const std::string path = rbench::PanoramaPathOrExit("");
  TPicture picture;
  picture.LoadFromFile(path);
  TBitmap* bitmap = picture.Bitmap();
  rtest::Image image(picture.Width(), picture.Height());
  for (int y = 0; y < image.height; ++y)
    std::copy_n(static_cast<const unsigned char*>(bitmap->ScanLine(y)), image.width * 3, image.at(0, y));
  return image;
}

// The row of the road's test: 60 degree lens, a level shot every 45
// degrees. (Shots tilted by a few tenths of a degree may not close their
// turn at all, and the road then ends in the control points window.)
void WriteShots() {
  const rtest::Image pano = LoadPanorama();
  for (int i = 0; i < kShots; ++i) {
    const rtest::Image shot = rtest::RectilinearShot(pano, kWidth, kHeight, 60, 45.0 * i, 0, 0);
    TBitmap bitmap(shot.width, shot.height, pf24bit);
    for (int y = 0; y < shot.height; ++y)
      std::copy_n(shot.at(0, y), shot.width * 3, static_cast<unsigned char*>(bitmap.ScanLine(y)));
    gShots.push_back(*gWork / ("row" + std::to_string(i) + ".bmp"));
    bitmap.SaveToFile(gShots.back());
  }
}

// The user's side of the road: the full turn, automatic stitching, the
// save dialog's file name, and Yes to a new stitching once saved.
class User : public TDialogService {
 public:
  String saveAs;
  bool ExecuteFileDialog(TOpenDialog& dialog) override {
    dialog.SetFileName(saveAs);
    dialog.Files()->Clear();
    dialog.Files()->Add(saveAs);
    return true;
  }
  bool ExecuteColorDialog(TColorDialog&) override { return false; }
  int MessageBox(const String&, const String&, int) override { return IDOK; }

  static void Answer(TForm* form) {
    auto press = [form](const char* name) {
      if (auto* button = dynamic_cast<TControl*>(form->FindComponent(name)); button && button->OnClick)
        button->OnClick(button);
    };
    const String name = form->Name();
    if (name == "frmORStitchingSettings") press("ButtonFull");
    if (name == "frmStitchingModeSelection") press("ButtonAutomatic");
    if (name == "frmMessageBox") press("ButtonYes");
    // A tip (the welcome when the next round starts afresh) waits for its OK.
    if (name == "frmHelpTip") press("ButtonOK");
    // The loading and progress windows close themselves when done.
  }
};

void WaitWhileBusy() {
  while (frmSavePanorama->Busy()) Application->ProcessMessages();
}

void BM_FullRowContinueToSavedJpeg(benchmark::State& state) {
  // Cut when a run needs them, so that listing the benchmarks costs nothing.
  if (gShots.empty()) WriteShots();
  const int percent = static_cast<int>(state.range(0));
  User user;
  SetDialogService(&user);
  SetModalHook(&User::Answer);
  double run = 0, save = 0, width = 0;
  int iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* project = new StandardORStitchingProject();
    TStringList files;
    for (const String& shot : gShots) files.Add(shot);
    if (!frmLoadingImages->Execute(project, &files, kWidth * percent / 100, kHeight * percent / 100)) {
      state.SkipWithError("the shots did not load");
      break;
    }
    frmORMain->Execute(project);
    user.saveAs = *gWork / ("row" + std::to_string(iteration++) + ".jpg");
    state.ResumeTiming();

    const auto t0 = std::chrono::steady_clock::now();
    frmORMain->ButtonNext->OnClick(frmORMain->ButtonNext);
    const auto t1 = std::chrono::steady_clock::now();
    if (!frmCrop->Visible()) {
      state.SkipWithError("the run did not reach the crop window");
      break;
    }
    width = frmCrop->Result().Width();
    frmCrop->ButtonNext->OnClick(frmCrop->ButtonNext);
    WaitWhileBusy();
    frmSavePanorama->ButtonNext->OnClick(frmSavePanorama->ButtonNext);
    const auto t2 = std::chrono::steady_clock::now();
    if (!std::filesystem::exists(user.saveAs)) {
      state.SkipWithError("no file was saved");
      break;
    }
    run += std::chrono::duration<double>(t1 - t0).count();
    save += std::chrono::duration<double>(t2 - t1).count();

    state.PauseTiming();
    // "New" in the crop window lets go of the project for the next round.
    frmCrop->Close();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  SetModalHook(nullptr);
  SetDialogService(nullptr);
  const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1;
  state.counters["run_s"] = run / n;
  state.counters["crop_to_saved_s"] = save / n;
  state.counters["panorama_width"] = width;
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_FullRowContinueToSavedJpeg)
    ->Arg(100)
    ->Arg(50)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before any window exists: a missing panorama ends the program at once.
  rbench::PanoramaPathOrExit("");
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  rtest::TempFolder work;
  gWork = &work;
  rtest::ScopedEnv settings{ryn::settings::kFolderVariable, work / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", work.path()};
  std::filesystem::create_directories(work / "settings");
  Application->Initialize(argc, argv);
  CreateStitcherWindows();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // As the programs end their Run: the windows go while the toolkit is
  // whole. Left to the exit handler, they would go after the toolkit's own
  // statics made since start-up, which their destruction still reaches.
  Application->Finalize();
  return 0;
}
