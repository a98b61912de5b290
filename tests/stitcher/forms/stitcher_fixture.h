// What the stitcher's window tests share: a settings store and temporary
// folder of their own, every window of the program made by the real start
// sequence, pictures written on the spot and picture dialogs that choose
// several files.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/MemoryWatch.h"
#include "support/Harness.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "vcl/Dialogs.h"

namespace stitchertest {

// A fresh settings store and working folder per test; the windows are made
// by the start sequence and deleted by the harness after the test.
class StitcherWindows : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file in this test's own folder.
  String PathOf(const String& name) const { return folder_ + "/" + name; }
  const String& Folder() const { return folder_; }

  // A full row of eight width x height shots of the moon, 60-degree lens, 45
  // degrees apart, written as <prefix>0.bmp ... into this test's folder and
  // placed as a run leaves them.
  ryn::stitcher::StandardORStitchingProject* PlacedMoonRow(const String& prefix, int width, int height) const {
    auto* row = new ryn::stitcher::StandardORStitchingProject();
    for (int i = 0; i < 8; ++i) {
      const String path = PathOf(prefix + std::to_string(i) + ".bmp");
      rtest::WriteBmp(path, rtest::RectilinearShot(rtest::MoonPanorama(), width, height, 60, 45.0 * i, 0, 0));
      EXPECT_EQ(row->SetImage(path, path, i), 0);
    }
    row->SetFullPanorama(true);
    row->SetLensHFOV(60);
    for (int i = 0; i < 8; ++i) row->SetImageParameters(i, 45.0 * i, 0, 0);
    row->SetLoopClosingYaw(360);
    return row;
  }

  // Two 185-degree 240 x 180 shots back to back, written as <prefix>0.bmp
  // and <prefix>1.bmp and placed as a run leaves them.
  ryn::stitcher::TwoFEStitchingProject* PlacedTwoFisheyes(const String& prefix) const {
    auto* project = new ryn::stitcher::TwoFEStitchingProject();
    for (int shot = 0; shot < 2; ++shot) {
      const String path = PathOf(prefix + std::to_string(shot) + ".bmp");
      rtest::WriteBmp(path, rtest::FisheyeShot(rtest::MoonPanorama(), 240, 180, 120, 90, 85, 185, 180.0 * shot, 0, 0));
      EXPECT_EQ(project->SetImage(path, path, shot), 0);
    }
    project->SetCircle(120, 90, 85);
    project->SetFisheyeFOV(185);
    project->SetImageParameters(1, 180, 0, 0);
    return project;
  }

 private:
  String folder_;
};

// Pictures of a flat colour with a gradient, so that every pixel is known.
void WriteBmp(const String& path, int width, int height);
void WriteJpeg(const String& path, int width, int height);

// Answers the picture dialogs from a queue of file lists (an empty list
// cancels) and hands everything else to the harness.
class MultiFileDialogs : public TDialogService {
 public:
  MultiFileDialogs();
  ~MultiFileDialogs() override;
  void Choose(std::vector<String> files) { queue_.push_back(std::move(files)); }
  // The titles of the dialogs run so far.
  const std::vector<String>& Titles() const { return titles_; }
  size_t Pending() const { return queue_.size(); }

  bool ExecuteFileDialog(TOpenDialog& dialog) override;
  bool ExecuteColorDialog(TColorDialog& dialog) override { return previous_->ExecuteColorDialog(dialog); }
  int MessageBox(const String& text, const String& caption, int flags) override {
    return previous_->MessageBox(text, caption, flags);
  }

 private:
  TDialogService* previous_;
  std::deque<std::vector<String>> queue_;
  std::vector<String> titles_;
};

// A number written with a point as the desktop's locale writes it: "31.18"
// is "31,18" on a German desktop.
String InLocale(const String& number);

// The text the message box shows when the script runs, and a click on the
// button that answers it.
void AnswerMessageBox(const String& buttonName, String* shownText = nullptr);

// While it lives, every picture of at least bytes behind a bitmap is refused
// its memory, as the toolkit refuses one when memory runs out.
class RefusedPictures {
 public:
  explicit RefusedPictures(std::size_t bytes);
  ~RefusedPictures();
  RefusedPictures(const RefusedPictures&) = delete;
  RefusedPictures& operator=(const RefusedPictures&) = delete;
  // How many pictures were refused.
  int Refused() const;
};

// Where point (x, y) of a side of the control points window's views lies in
// that side's image control, the side scrolled first so that the point shows,
// as a user would.
TPoint PointsViewTarget(int side, int x, int y);

// What the memory watch reads as the room left, for as long as it lives:
// another program that took the memory since the run, or gave it back.
class RoomLeft {
 public:
  explicit RoomLeft(std::uint64_t bytes) { Set(bytes); }
  ~RoomLeft() { ryn::stitcher::SetRoomBeforeAKillReading({}); }
  void Set(std::uint64_t bytes) {
    ryn::stitcher::SetRoomBeforeAKillReading([bytes] { return bytes; });
  }
};

constexpr std::uint64_t kPlenty = std::uint64_t{64} << 30;
// The margin the steps keep and a few bytes: nothing of a picture fits.
constexpr std::uint64_t kNoRoom = ryn::stitcher::kRunMemoryMargin + 1000;

}  // namespace stitchertest
