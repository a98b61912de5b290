// The review sheet: which files it takes for which window, and the sheet of
// this build's road screenshots, written last.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReviewSheet.h"
#include <stdlib.h>

namespace fs = std::filesystem;
using namespace review;

namespace {

// A folder of its own under /tmp: the window tests of this binary point
// TMPDIR at folders they remove again.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/review-sheet-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ReviewShotName, TakesRoadAndTourShotsByTheirNamesOnly) {
  const struct {
    const char* file;
    bool taken;
    int road;
    const char* label;
    const char* window;
    const char* test;
  } cases[] = {
      {"SemiCircularRowRoad.FullTurn-road8_frmCrop.png", true, 8, "frmCrop", "frmCrop", "SemiCircularRowRoad.FullTurn"},
      {"A.B-road10_frmCrop-after-save.png", true, 10, "frmCrop-after-save", "frmCrop", "A.B"},
      {"A.B-road1_crop.png", true, 1, "crop", "frmCrop", "A.B"},
      {"A.B-road5_ORMain_2.png", true, 5, "ORMain_2", "frmORMain", "A.B"},
      {"road11_frmCubicMain.png", true, 11, "frmCubicMain", "frmCubicMain", ""},
      {"Tour.Splash-tour_frmSplash.png", true, 0, "frmSplash", "frmSplash", "Tour.Splash"},
      // A road's shot of something that is no window is shown, unnamed.
      {"A.B-road3_panorama.png", true, 3, "panorama", "", "A.B"},
      // "frmOSMainly" is no window; "frmOSCircleSelection" is not "frmOS...".
      {"A.B-road2_frmOSMainly.png", true, 2, "frmOSMainly", "", "A.B"},
      {"A.B-road10_frmOSCircleSelection.png", true, 10, "frmOSCircleSelection", "frmOSCircleSelection", "A.B"},
      {"A.B-crop.png", false, 0, "", "", ""},
      {"A.B-road_frmCrop.png", false, 0, "", "", ""},
      {"A.B-road0_frmCrop.png", false, 0, "", "", ""},
      {"A.B-myroad8_frmCrop.png", false, 0, "", "", ""},
      {"A.B-road8_frmCrop.jpg", false, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto shot = ParseShotName(fs::path("/x/screenshots") / c.file);
    ASSERT_EQ(shot.has_value(), c.taken);
    if (!shot) continue;
    EXPECT_EQ(shot->road, c.road);
    EXPECT_EQ(shot->label, c.label);
    EXPECT_EQ(shot->window, c.window);
    EXPECT_EQ(shot->test, c.test);
  }
}

// A screenshot taken `age` seconds ago.
void WritePng(const fs::path& path, QColor colour, int age) {
  fs::create_directories(path.parent_path());
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shots from the screenshot folders of a folder and of its subfolders, in
// road order with the tour last, others ignored; the sheet names the
// windows nothing shows and leaves out the one the program never opens.
TEST(ReviewSheet, GathersTheRoadsShotsAndNamesTheWindowsLeftOut) {
  Scratch temp;
  const fs::path root = temp.path();
  WritePng(root / "roads/rows/screenshots/R.a-road11_frmCubicMain.png", Qt::red, 50);
  WritePng(root / "roads/tour/screenshots/T.c-tour_frmSplash.png", Qt::blue, 40);
  WritePng(root / "forms/screenshots/F.e-road2_frmResize.png", Qt::cyan, 20);
  WritePng(root / "roads/fisheye/screenshots/R.b-road2_frmCrop.png", Qt::green, 10);
  WritePng(root / "roads/tour/screenshots/T.d-not-a-road.png", Qt::yellow, 5);
  WritePng(root / "elsewhere/screenshots/F.f-road1_frmHelp.png", Qt::cyan, 5);

  const std::vector<Shot> shots = CollectShots({root / "roads", root / "forms"});
  std::vector<std::string> labels;
  for (const Shot& s : shots) labels.push_back(std::to_string(s.road) + ":" + s.label);
  // Within a road, in the order they were taken.
  EXPECT_EQ(labels, (std::vector<std::string>{"2:frmResize", "2:frmCrop", "11:frmCubicMain", "0:frmSplash"}));

  const SheetSummary summary = WriteReviewSheet(shots, root / "sheet");
  EXPECT_EQ(summary.shots, 4);
  const std::vector<std::string>& all = StitcherWindowNames();
  EXPECT_EQ(summary.missing.size(), all.size() - 4 - 1);
  EXPECT_EQ(std::count(summary.missing.begin(), summary.missing.end(), "frmCrop"), 0);
  EXPECT_EQ(std::count(summary.missing.begin(), summary.missing.end(), "dlgManualAdjust"), 0);
  EXPECT_EQ(std::count(summary.missing.begin(), summary.missing.end(), "frmPreview"), 1);
  const std::string page = FileText(summary.page);
  EXPECT_NE(page.find("Road 11"), std::string::npos);
  EXPECT_NE(page.find("never opened by the program"), std::string::npos);
  EXPECT_EQ(page.find("not-a-road"), std::string::npos);
  // The page shows copies beside it, one for every shot, not the build's files.
  std::vector<std::string> sources;
  for (auto at = page.find("src=\"shots/"); at != std::string::npos; at = page.find("src=\"shots/", at + 1))
    sources.push_back(page.substr(at + 5, page.find('"', at + 5) - at - 5));
  ASSERT_EQ(sources.size(), shots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    const std::string name = shots[i].path.filename().string();
    EXPECT_EQ(sources[i].substr(sources[i].size() - name.size()), name);
    EXPECT_TRUE(fs::exists(root / "sheet" / sources[i])) << sources[i];
  }
  const QImage sheet(QString::fromStdString(summary.picture.string()));
  ASSERT_FALSE(sheet.isNull());
  EXPECT_GT(sheet.height(), 2 * 230);
}

TEST(ReviewSheet, WithoutShotsSaysSoAndStillWritesBoth) {
  Scratch temp;
  const SheetSummary summary = WriteReviewSheet(CollectShots({temp.path() / "nothing"}), temp.path() / "sheet");
  EXPECT_EQ(summary.shots, 0);
  EXPECT_NE(FileText(summary.page).find("No road screenshots were found."), std::string::npos);
  EXPECT_FALSE(QImage(QString::fromStdString(summary.picture.string())).isNull());
}

// The sheet of this build, written after every road has run (the test that
// writes it waits for them); run alone, it shows whatever shots there are.
TEST(ReviewSheetOfTheRun, WritesTheSheetIntoTheBuildFolder) {
  if (!std::getenv("RYN_WRITE_REVIEW_SHEET")) GTEST_SKIP() << "written by the review sheet's own test run";
  std::vector<fs::path> folders;
  for (const char* folder : {REVIEW_ROADS_FOLDER, REVIEW_FORMS_FOLDER}) folders.emplace_back(folder);
  const std::vector<Shot> shots = CollectShots(folders);
  const SheetSummary summary = WriteReviewSheet(shots, REVIEW_SHEET_FOLDER);
  std::printf("Review sheet: %s (%d screenshots; picture %s)\n", summary.page.c_str(), summary.shots,
              summary.picture.c_str());
  for (const std::string& window : summary.missing) std::printf("  no screenshot of %s\n", window.c_str());
  EXPECT_TRUE(fs::exists(summary.page));
  EXPECT_TRUE(fs::exists(summary.picture));
}

}  // namespace
