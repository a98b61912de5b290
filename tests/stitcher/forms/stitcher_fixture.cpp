/*
 * Gives the window tests a private runtime folder for the whole process and, for each test, its
 * own settings and temporary folders. These are set through the environment before the windows are
 * made. Pictures get pixels computed from their position. Other helpers answer file dialogs from a
 * queue, answer message boxes, write numbers in the locale's form, refuse large picture
 * allocations through a process-wide hook, and find points of the control points views on screen.
 */
#include "stitcher_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "StitcherStart.h"
#include "imagefiles/JpegCodec.h"
#include "frmMessageBox.h"
#include "frmPointsSelection.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/QtGraphics.h"

using namespace ryn::imagefiles;

namespace stitchertest {

namespace {

// Each channel is a linear function of position, wrapped to a byte: (10, 4, channel 1) gives 30 +
// 20 + 70 = 120.
std::uint8_t Shade(int x, int y, int channel) { return static_cast<std::uint8_t>((x * 3 + y * 5 + channel * 70) & 0xFF); }

// Sockets and settings of these tests never meet those of a real session;
// the folder goes when the test process ends.
struct PrivateRuntime {
  std::string dir;
  // mkdtemp fills in the XXXXXX. If it fails, dir stays empty, the environment is left alone and
  // the destructor removes nothing.
  PrivateRuntime() {
    char pattern[] = "/tmp/stitcher-forms-XXXXXX";
    if (mkdtemp(pattern)) {
      dir = pattern;
      setenv("XDG_RUNTIME_DIR", pattern, 1);
    }
  }
  ~PrivateRuntime() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};
// A namespace-scope object, so it is made before any test runs and removed when the process exits.
const PrivateRuntime kPrivateRuntime;

}  // namespace

// The environment is set before the windows are created, so they read settings from this test's
// folder and not the user's.
void StitcherWindows::SetUp() {
  char pattern[] = "/tmp/stitcher-test-XXXXXX";
  folder_ = mkdtemp(pattern);
  std::filesystem::create_directories(folder_ + "/settings");
  std::filesystem::create_directories(folder_ + "/tmp");
  setenv("RYN_SETTINGS_DIR", (folder_ + "/settings").c_str(), 1);
  setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
  CreateStitcherWindows();
  // The stitcher's modal windows do real work (rendering views, stitching);
  // on a busy machine that takes longer than a dialog answered by a script.
  vcltest::SetModalDeadline(60000);
}

void StitcherWindows::TearDown() {
  // The error_code overload keeps a missing or half-removed folder from throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void WriteBmp(const String& path, int width, int height) {
  // With pf24bit, each scan line holds 3 bytes per pixel, which gives the x * 3 + c indexing
  // below.
  TBitmap bitmap(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = Shade(x, y, c);
  }
  bitmap.SaveToFile(path);
}

void WriteJpeg(const String& path, int width, int height) {
  // The encoder asks for each row by its y. One buffer is refilled per call and stays valid until
  // the next call.
  struct Rows : JpegRowSource {
    int width = 0;
    std::vector<std::uint8_t> row;
    const std::uint8_t* Row(int y) override {
      row.resize(static_cast<size_t>(width) * 3);
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = Shade(x, y, c);
      return row.data();
    }
  } rows;
  rows.width = width;
  JpegStream stream;
  // Quality 90. An ASSERT in a void function ends it early, so no file is written when encoding
  // fails.
  ASSERT_TRUE(EncodeJpeg(width, height, 90, rows, stream));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(stream.data.get(), 1, stream.size, f);
  std::fclose(f);
}

// Installs itself and keeps the service it replaced. The destructor puts that one back, so nested
// instances must end in reverse order.
MultiFileDialogs::MultiFileDialogs() : previous_(DialogService()) { SetDialogService(this); }
MultiFileDialogs::~MultiFileDialogs() {
  SetDialogService(previous_);
  EXPECT_TRUE(queue_.empty()) << queue_.size() << " picture dialogs scripted but not run";
}

bool MultiFileDialogs::ExecuteFileDialog(TOpenDialog& dialog) {
  // The title is recorded before the queue is checked, so an unscripted dialog still shows up in
  // Titles().
  titles_.push_back(dialog.Title());
  if (queue_.empty()) {
    ADD_FAILURE() << "A picture dialog \"" << dialog.Title() << "\" was not scripted";
    return false;
  }
  std::vector<String> files = std::move(queue_.front());
  queue_.pop_front();
  // An empty list answers as Cancel, leaving the dialog's files untouched.
  if (files.empty()) return false;
  dialog.Files()->Clear();
  for (const String& f : files) dialog.Files()->Add(f);
  dialog.SetFileName(files.front());
  return true;
}

String InLocale(const String& number) {
  String text = number;
  // Only the first character of the C locale's decimal point is used. With "," the text "31.18"
  // becomes "31,18".
  const char separator = *std::localeconv()->decimal_point;
  for (char& c : text)
    if (c == '.') c = separator;
  return text;
}

void AnswerMessageBox(const String& buttonName, String* shownText) {
  vcltest::ExpectModal("frmMessageBox", [buttonName, shownText](TForm* form) {
    if (shownText) *shownText = vcltest::Find<TLabel>(form, "LabelMessage")->Caption();
    vcltest::Click(vcltest::Find<TControl>(form, buttonName));
  });
}

namespace {
// These are globals because the hook is a plain function pointer. So only one RefusedPictures is
// meaningful at a time.
std::size_t gRefusedFrom = 0;
int gRefusedCount = 0;
bool RefuseLargePictures(std::size_t bytes) {
  // With gRefusedFrom 65536, a request of 65535 bytes passes and one of 65536 is refused and
  // counted.
  if (bytes < gRefusedFrom) return false;
  ++gRefusedCount;
  return true;
}
}  // namespace

RefusedPictures::RefusedPictures(std::size_t bytes) {
  gRefusedFrom = bytes;
  gRefusedCount = 0;
  SetImageAllocationHook(&RefuseLargePictures);
}
RefusedPictures::~RefusedPictures() { SetImageAllocationHook(nullptr); }
int RefusedPictures::Refused() const { return gRefusedCount; }

TPoint PointsViewTarget(int side, int x, int y) {
  TScrollBar* horizontal = side == 0 ? frmPointsSelection->ScrollBarLeftH : frmPointsSelection->ScrollBarRightH;
  TScrollBar* vertical = side == 0 ? frmPointsSelection->ScrollBarLeftV : frmPointsSelection->ScrollBarRightV;
  TImage* image = side == 0 ? frmPointsSelection->ImageLeft : frmPointsSelection->ImageRight;
  // If the point falls outside the shown part, the scroll bar moves so the point lands near the
  // middle. For a width of 200 and x = 500, the position is 400. Near the start it is clamped at
  // 0.
  TPoint offset = frmPointsSelection->Offset(side);
  const int shownWidth = image->Picture()->Width(), shownHeight = image->Picture()->Height();
  if (x + offset.X < 0 || x + offset.X >= shownWidth) horizontal->SetPosition(std::max(0, x - shownWidth / 2));
  if (y + offset.Y < 0 || y + offset.Y >= shownHeight) vertical->SetPosition(std::max(0, y - shownHeight / 2));
  // Read again because the scrolling above may have changed the offset.
  offset = frmPointsSelection->Offset(side);
  const TPoint origin = frmPointsSelection->BitmapOrigin(side);
  return {origin.X + offset.X + x, origin.Y + offset.Y + y};
}

}  // namespace stitchertest
