// The immersive preview over a recording stand-in of the viewer library, and
// the caps dialog's band, caps and answers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CapsBand.h"
#include "PanoViewerTable.h"
#include "core/project/CubicStitchingProject.h"
#include "dlgCapsSelection.h"
#include "frmPreview.h"
#include "stitcher_fixture.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// --- a recording viewer ------------------------------------------------------
struct Recorded {
  // Each call into the recording table appends its name here, with the button, key, frame rate or
  // size where the call has one, so tests can compare whole call sequences.
  std::vector<std::string> calls;
  // When set, the table's "new" entry returns nullptr, so the window sees a viewer that could not
  // be made.
  bool refuse = false;
  float fov[4] = {};  // start, minimum, maximum, unit of the last viewer
  int height = 0;     // picture rows, vertical field and pitch of the last viewer
  float vfov = 0;
  float pitch = 0;
};
// The table's lambdas capture nothing, so they record into this file-level object;
// PreviewTest::SetUp and the caps preview test reset it before use.
Recorded rec;
// Only its address is used, as the non-null handle "new" hands back; its value is never read.
int fakeViewer;

// The entries fill the table's fields in declaration order, so their order must stay as it is;
// each records its call instead of drawing, and "new" also keeps its size and angle arguments for
// later checks.
const PanoViewerLibrary kRecording = {
    [](int, int, int height, int, int, float, float vfov, float pitch, float start, float minimum, float maximum,
       float unit, const unsigned char*, int, void*, void*) -> void* {
      rec.calls.push_back("new");
      // Kept so a test can check the band the caps dialog handed to the preview, e.g. 700 rows,
      // 126 and -27 with a tripod cap.
      rec.height = height, rec.vfov = vfov, rec.pitch = pitch;
      rec.fov[0] = start, rec.fov[1] = minimum, rec.fov[2] = maximum, rec.fov[3] = unit;
      return rec.refuse ? nullptr : &fakeViewer;
    },
    [](void*) { rec.calls.push_back("delete"); },
    [](void*, int fps) { rec.calls.push_back("frameRate " + std::to_string(fps)); },
    [](void*, float) { rec.calls.push_back("dragH"); },
    [](void*, float) { rec.calls.push_back("dragV"); },
    [](void*, float) { rec.calls.push_back("playH"); },
    [](void*, float) { rec.calls.push_back("playV"); },
    [](void*, int b, int, int) { rec.calls.push_back("mouseDown " + std::to_string(b)); },
    [](void*, int b, int, int) { rec.calls.push_back("mouseUp " + std::to_string(b)); },
    [](void*, int, int) { rec.calls.push_back("mouseMove"); },
    [](void*, int key) { rec.calls.push_back("keyDown " + std::to_string(key)); },
    [](void*, int key) { rec.calls.push_back("keyUp " + std::to_string(key)); },
    [] { rec.calls.push_back("clearStates"); },
    [](int, int) { rec.calls.push_back("maxWindowSize"); },
    [](int w, int h) { rec.calls.push_back("originalViewerSize " + std::to_string(w) + "x" + std::to_string(h)); },
    [](void*) {
      rec.calls.push_back("fastDrawing");
      return 1;
    },
};

// Installs the recording table before the windows are made, because making them already calls the
// library: CallsTheViewerInTheContractsOrder expects four calls before any Execute.
class PreviewTest : public StitcherWindows {
 protected:
  void SetUp() override {
    // Cleared so calls and a refusal from an earlier test do not carry over.
    rec = Recorded();
    // Must come before StitcherWindows::SetUp; otherwise the calls made while the windows are
    // built would not be recorded and the first expectation in CallsTheViewerInTheContractsOrder
    // would fail.
    SetPanoViewerLibrary(&kRecording);
    StitcherWindows::SetUp();
  }
  void TearDown() override {
    // The reverse of SetUp: anything the windows call while being torn down still reaches the
    // recording table.
    StitcherWindows::TearDown();
    SetPanoViewerLibrary(nullptr);
  }
  // A 64 by 32 picture of three bytes per pixel, 6144 bytes, all 90; passed with width 64 and
  // height 32.
  std::vector<unsigned char> picture_ = std::vector<unsigned char>(64 * 32 * 3, 90);
};

TEST(PreviewLimits, FollowThePicturesHeight) {
  const float unit = static_cast<float>(PreviewHorizontalFov(1));
  // Each case gives a vertical field and the start and maximum it should yield. 120 degrees gives
  // a start of 90 and a maximum of 110, 40 gives 38 for both, and 5 or less gives 5 for both; the
  // minimum is 5 in every case.
  const struct {
    double vfov;
    double start, maximum;
  } cases[] = {{120, PreviewHorizontalFov(90), PreviewHorizontalFov(110)},
               {40, PreviewHorizontalFov(38), PreviewHorizontalFov(38)},
               // Lower than 7 degrees: the largest view is the smallest one.
               {5, PreviewHorizontalFov(5), PreviewHorizontalFov(5)},
               {1, PreviewHorizontalFov(5), PreviewHorizontalFov(5)}};
  for (const auto& c : cases) {
    const PreviewFovLimits l = PreviewFovLimitsFor(c.vfov);
    EXPECT_FLOAT_EQ(l.start, static_cast<float>(c.start)) << c.vfov;
    EXPECT_FLOAT_EQ(l.maximum, static_cast<float>(c.maximum)) << c.vfov;
    EXPECT_FLOAT_EQ(l.minimum, static_cast<float>(PreviewHorizontalFov(5)));
    EXPECT_FLOAT_EQ(l.unit, unit);
    EXPECT_LE(l.minimum, l.maximum);
  }
  // Pins the conversion itself with one number: a field of 90 comes back as about 106.26.
  EXPECT_NEAR(PreviewHorizontalFov(90), 106.26, 0.01);
}

TEST_F(PreviewTest, CallsTheViewerInTheContractsOrder) {
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"clearStates", "maxWindowSize", "originalViewerSize 640x480",
                                                 "fastDrawing"}));
  // Cleared so the calls checked below are only those of this Execute.
  rec.calls.clear();
  // Runs once frmPreview is modal: a left drag across the inner panel, a right click, the left
  // arrow key, then the close button.
  ExpectModal("frmPreview", [](TForm* form) {
    TControl* inner = Find<TControl>(form, "PanelInner");
    Press(inner, {20, 20});
    MoveTo(inner, {40, 30});
    Release(inner, {40, 30});
    Click(inner, {10, 10}, mbRight);
    Key(static_cast<TWinControl*>(inner), VK_LEFT);
    Click(static_cast<TfrmPreview*>(form)->Frame()->ButtonClose());
  });
  // A vertical field of 120 gives the viewer a maximum of PreviewHorizontalFov(110), as the last
  // check and the PreviewLimits cases show.
  EXPECT_TRUE(frmPreview->Execute(picture_.data(), 64, 32, 360, 120, 0, false));
  // Cleared again after the close, matching the "delete" the viewer received.
  EXPECT_EQ(frmPreview->Viewer(), nullptr);
  // At least the six calls that set a viewer up and the three that end it, so the slices below
  // stay inside the vector.
  ASSERT_GE(rec.calls.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(rec.calls.begin(), rec.calls.begin() + 6),
            (std::vector<std::string>{"new", "frameRate 40", "dragH", "dragV", "playH", "playV"}));
  EXPECT_EQ(std::vector<std::string>(rec.calls.end() - 3, rec.calls.end()),
            (std::vector<std::string>{"delete", "clearStates", "maxWindowSize"}));
  // Everything between setup and teardown: the input the window passed on.
  const std::vector<std::string> input(rec.calls.begin() + 6, rec.calls.end() - 3);
  // The right button reaches the viewer only as moves.
  EXPECT_EQ(std::count(input.begin(), input.end(), "mouseDown 1"), 1);
  EXPECT_EQ(std::count(input.begin(), input.end(), "mouseUp 1"), 1);
  // The left drag reaches the viewer as at least one move.
  EXPECT_NE(std::find(input.begin(), input.end(), "mouseMove"), input.end());
  EXPECT_NE(std::find(input.begin(), input.end(), "keyDown " + std::to_string(VK_LEFT)), input.end());
  EXPECT_FLOAT_EQ(rec.fov[2], static_cast<float>(PreviewHorizontalFov(110)));
}

// With "new" refused, Execute returns false, the form is never shown, and no other call follows,
// not even "delete".
TEST_F(PreviewTest, AViewerThatCannotBeMadeShowsNothing) {
  rec.refuse = true;
  rec.calls.clear();
  // Vertical field 40: the maximum is PreviewHorizontalFov(38) and the start equals it, as in the
  // PreviewLimits case.
  EXPECT_FALSE(frmPreview->Execute(picture_.data(), 64, 32, 360, 40, 0, true));
  EXPECT_FALSE(frmPreview->Visible());
  EXPECT_EQ(rec.calls, std::vector<std::string>{"new"});
  EXPECT_FLOAT_EQ(rec.fov[2], static_cast<float>(PreviewHorizontalFov(38)));
  EXPECT_FLOAT_EQ(rec.fov[0], rec.fov[2]);
}

// The real viewer draws the picture into the inner panel.
TEST_F(StitcherWindows, PreviewShowsThePictureInTheViewer) {
  const int w = 400;
  const int h = 200;
  std::vector<unsigned char> picture(static_cast<size_t>(w) * h * 3);
  // A gradient with a constant third byte; e.g. at x 200 the first byte is 200 * 255 / 400 = 127.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = picture.data() + (static_cast<size_t>(y) * w + x) * 3;
      p[0] = static_cast<unsigned char>(x * 255 / w);
      p[1] = static_cast<unsigned char>(y * 255 / h);
      p[2] = 200;
    }
  ExpectModal("frmPreview", [](TForm* form) {
    auto* preview = static_cast<TfrmPreview*>(form);
    EXPECT_NE(preview->Viewer(), nullptr);
    // Gives the viewer time to draw before the panel is grabbed.
    Pump(200);
    std::unique_ptr<TBitmap> shot = GrabBitmap(preview->PanelInner);
    // The middle pixel, at three bytes per pixel in the grabbed row.
    const std::uint8_t* centre = shot->ScanLine(shot->Height() / 2) + shot->Width() / 2 * 3;
    // Red is 200 everywhere in the picture; the panel itself is black.
    EXPECT_GT(centre[2], 150);
    Screenshot(form, "viewer");
    Click(preview->Frame()->ButtonClose());
  });
  EXPECT_TRUE(frmPreview->Execute(picture.data(), w, h, 360, 180, 0, false));
  EXPECT_EQ(frmPreview->Viewer(), nullptr);
}

// --- caps --------------------------------------------------------------------

// A band whose every row carries its own index, so rows can be traced.
std::vector<unsigned char> Band(int width, int height) {
  std::vector<unsigned char> band(static_cast<size_t>(width) * height * 3);
  // Row y holds (y % 250) + 1, so values run 1 to 250 and are never 0: row 0 holds 1, row 249
  // holds 250, row 250 holds 1 again.
  for (int y = 0; y < height; ++y) std::memset(band.data() + static_cast<size_t>(y) * width * 3, (y % 250) + 1, width * 3);
  return band;
}

TEST(CapsBand, PlacesTheBandAndKeepsItInsideThePanorama) {
  // 1000 wide, 400 rows covering 72 degrees, pitch 0. The expected numbers follow 400 * 180 / 72 =
  // 1000 full rows, with the band centred at (1000 - 400) / 2 = 300.
  const TCapsLayout l = CapsLayoutFor(1000, 400, 72, 0);
  EXPECT_EQ(l.fullHeight, 1000);
  EXPECT_EQ(l.top, 300);
  EXPECT_EQ(l.bottom, 700);
  const struct {
    bool ceiling, tripod;
    int first, end;
    double vfov, pitch;
  } cases[] = {{false, false, 300, 700, 72, 0}, {false, true, 300, 1000, 126, -27}, {true, false, 0, 700, 126, 27},
               {true, true, 0, 1000, 180, 0}};
  for (const auto& c : cases) {
    const TCapsResultBand r = CapsResultBandFor(l, c.ceiling, c.tripod);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.end, c.end);
    EXPECT_DOUBLE_EQ(r.verticalFov, c.vfov);
    EXPECT_DOUBLE_EQ(r.pitch, c.pitch);
  }
  // Tilted past the zenith: the band's copy is clipped to the panorama's rows.
  const std::vector<unsigned char> band = Band(10, 400);
  // A pitch of 60 moves the band up so far that its top row lies above row 0.
  const TCapsLayout tilted = CapsLayoutFor(10, 400, 72, 60);
  ASSERT_LT(tilted.top, 0);
  std::unique_ptr<unsigned char[]> full = MakeFullPanorama(band.data(), tilted);
  // The full panorama's first byte must come from band row -top; each band row is 10 * 3 = 30
  // bytes, hence the factor.
  EXPECT_EQ(full[0], band[static_cast<size_t>(-tilted.top) * 30]);
  const TCapsResultBand r = CapsResultBandFor(tilted, false, false);
  // The result band starts at row 0, not at the negative top.
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.end, tilted.bottom);
}

class CapsDialogTest : public StitcherWindows {
 protected:
  // The values passed to the dialog, which it may write back; they start as band_'s 1000 by 400
  // rows, 360 by 72 degrees, pitch 0.
  struct Run {
    bool accepted = false;
    unsigned char* pixels = nullptr;
    int width = 1000, height = 400;
    double hfov = 360, vfov = 72, pitch = 0;
  };
  // Copies the band into a new[] buffer the caller must delete[], and answers the dialog by
  // clicking the control named answer after a screenshot.
  Run Execute(const std::vector<unsigned char>& band, const char* answer) {
    Run r;
    r.pixels = new unsigned char[band.size()];
    std::memcpy(r.pixels, band.data(), band.size());
    ExpectModal("dlgCapsSelection", [answer](TForm* form) {
      Screenshot(form, answer);
      Click(Find<TControl>(form, answer));
    });
    r.accepted = dlgCapsSelection->Execute(&project_, r.pixels, r.width, r.height, r.hfov, r.vfov, r.pitch);
    return r;
  }
  // Opens the dialog on band_ under a script given before; true on Ok.
  bool ExecuteScripted() {
    unsigned char* pixels = new unsigned char[band_.size()];
    int w = 1000, h = 400;
    double hfov = 360, vfov = 72, pitch = 0;
    const bool accepted = dlgCapsSelection->Execute(&project_, pixels, w, h, hfov, vfov, pitch);
    // Freed here whatever the dialog answered; only the answer is returned.
    delete[] pixels;
    return accepted;
  }
  CubicStitchingProject project_;
  // Its size matches Run's default width and height.
  const std::vector<unsigned char> band_ = Band(1000, 400);
};

TEST_F(CapsDialogTest, OkWithoutCapsGivesTheSameBand) {
  Run r = Execute(band_, "ButtonOk");
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(r.width, 1000);
  EXPECT_EQ(r.height, 400);
  EXPECT_DOUBLE_EQ(r.vfov, 72);
  EXPECT_DOUBLE_EQ(r.pitch, 0);
  // Ok with no caps returns the band byte for byte.
  EXPECT_EQ(std::memcmp(r.pixels, band_.data(), band_.size()), 0);
  delete[] r.pixels;
  EXPECT_FALSE(project_.HasCeilingCap());
}

TEST_F(CapsDialogTest, CapsExtendTheBandToThePoles) {
  WriteBmp(PathOf("cap.bmp"), 64, 64);
  const struct {
    bool ceiling, tripod;
    int height;
    double vfov, pitch;
  } cases[] = {{false, true, 700, 126, -27}, {true, true, 1000, 180, 0}};
  for (const auto& c : cases) {
    if (c.ceiling) project_.SetCeilingCap(PathOf("cap.bmp"), 40, 0);
    if (c.tripod) project_.SetTripodCap(PathOf("cap.bmp"), 40, 0);
    Run r = Execute(band_, "ButtonOk");
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.height, c.height);
    EXPECT_DOUBLE_EQ(r.vfov, c.vfov);
    EXPECT_DOUBLE_EQ(r.pitch, c.pitch);
    delete[] r.pixels;
    EXPECT_EQ(project_.HasTripodCap(), c.tripod);
    EXPECT_EQ(project_.HasCeilingCap(), c.ceiling);
  }
}

TEST_F(CapsDialogTest, AStoredCapThatNoLongerLoadsOpensAsNoCap) {
  // The path is never written, so the stored cap cannot load: the dialog shows no file, the size
  // bar at 30 rather than the stored 50, the rotation at 0 rather than 10, and a disabled reset.
  project_.SetCeilingCap(PathOf("gone.jpg"), 50, 10);
  ExpectModal("dlgCapsSelection", [](TForm* form) {
    EXPECT_EQ(Find<TEdit>(form, "EditCeiling")->Text(), "");
    EXPECT_EQ(Find<TTrackBar>(form, "TrackBarCeilingDegrees")->Position(), 30);
    EXPECT_EQ(Find<TTrackBar>(form, "TrackBarCeilingRotation")->Position(), 0);
    EXPECT_EQ(Find<TImageButtonRyn>(form, "ButtonResetCeiling")->GetState(), BSDisabled);
    Click(Find<TControl>(form, "ButtonOk"));
  });
  unsigned char* pixels = new unsigned char[band_.size()];
  std::memcpy(pixels, band_.data(), band_.size());
  int w = 1000, h = 400;
  double hfov = 360, vfov = 72, pitch = 0;
  ASSERT_TRUE(dlgCapsSelection->Execute(&project_, pixels, w, h, hfov, vfov, pitch));
  // Ok then keeps the band at 400 rows and drops the cap from the project.
  EXPECT_EQ(h, 400);
  EXPECT_FALSE(project_.HasCeilingCap());
  delete[] pixels;
}

TEST_F(CapsDialogTest, CancelLeavesTheCallersBandUntouched) {
  WriteBmp(PathOf("cap.bmp"), 64, 64);
  project_.SetTripodCap(PathOf("cap.bmp"), 40, 0);
  Run r = Execute(band_, "ButtonCancel");
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.height, 400);
  EXPECT_DOUBLE_EQ(r.vfov, 72);
  EXPECT_DOUBLE_EQ(r.pitch, 0);
  EXPECT_EQ(std::memcmp(r.pixels, band_.data(), band_.size()), 0);
  // Cancel keeps the cap the project had.
  EXPECT_TRUE(project_.HasTripodCap());
  delete[] r.pixels;
}

// The preview shows the band with its caps, and the dialog's own panorama is
// back without them afterwards.
TEST_F(CapsDialogTest, PreviewShowsTheCapsAndPutsThePanoramaBack) {
  WriteBmp(PathOf("cap.bmp"), 64, 64);
  project_.SetTripodCap(PathOf("cap.bmp"), 90, 0);  // covers rows 500 to 999, into the band
  // This fixture does not install the recording table, so it is done here and removed at once
  // after Execute, before any ASSERT can return early.
  rec = Recorded();
  SetPanoViewerLibrary(&kRecording);
  // The preview opens modal inside the dialog's own modal loop and is closed at once; the tripod
  // cap is then reset, so Ok finds no caps.
  ExpectModal("dlgCapsSelection", [&](TForm* form) {
    ExpectModal("frmPreview", [&](TForm* preview) { preview->Close(); });
    Click(Find<TControl>(form, "ButtonPreview"));
    Click(Find<TControl>(form, "ButtonResetTripod"));
    Click(Find<TControl>(form, "ButtonOk"));
  });
  unsigned char* pixels = new unsigned char[band_.size()];
  std::memcpy(pixels, band_.data(), band_.size());
  int w = 1000, h = 400;
  double hfov = 360, vfov = 72, pitch = 0;
  const bool accepted = dlgCapsSelection->Execute(&project_, pixels, w, h, hfov, vfov, pitch);
  SetPanoViewerLibrary(nullptr);
  ASSERT_TRUE(accepted);
  // The viewer got the band with its tripod cap, 700 rows, 126 and -27, as in the tripod-only
  // CapsBand case, while the band handed back stays 400 rows and unchanged.
  EXPECT_EQ(rec.height, 700);
  EXPECT_FLOAT_EQ(rec.vfov, 126);
  EXPECT_FLOAT_EQ(rec.pitch, -27);
  EXPECT_EQ(h, 400);
  EXPECT_EQ(std::memcmp(pixels, band_.data(), band_.size()), 0);
  EXPECT_FALSE(project_.HasTripodCap());
  delete[] pixels;
}

// Sizes and positions typed with either separator are clamped to their
// bars; text that is no number is said and stays as typed, the bar keeps its
// value, and Ok does not close over it.
TEST_F(CapsDialogTest, TypedSizesAreClampedAndTextThatIsNoNumberIsSaid) {
  // Filled by the two message boxes, in the order they appear.
  std::vector<String> said(2);
  ExpectModal("dlgCapsSelection", [&said](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditCeilingDegrees");
    auto* bar = Find<TTrackBar>(form, "TrackBarCeilingDegrees");
    edit->SetText("95");
    Key(edit, VK_RETURN);
    // 95 is above the bar's range, so bar and edit both go to 89.
    EXPECT_EQ(bar->Position(), 89);
    EXPECT_EQ(edit->Text(), "89");
    // A comma separator is read too: the bar takes 45 and the edit shows 45.75, cut to two
    // decimals rather than rounded to 45.76.
    edit->SetText("45,756");
    Key(edit, VK_RETURN);
    EXPECT_EQ(bar->Position(), 45);
    EXPECT_EQ(edit->Text(), InLocale("45.75"));
    AnswerMessageBox("ButtonOK", &said[0]);
    edit->SetText("big");
    Key(edit, VK_RETURN);
    EXPECT_EQ(bar->Position(), 45);
    EXPECT_EQ(edit->Text(), "big");
    // Mended so that at Ok only the rotation text is no number.
    edit->SetText("45");
    auto* rotation = Find<TEdit>(form, "EditTripodRotation");
    rotation->SetText("-90.5°");
    AnswerMessageBox("ButtonOK", &said[1]);
    Click(Find<TControl>(form, "ButtonOk"));
    // The message was answered, yet the dialog stays open with the text as typed.
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(rotation->Text(), "-90.5°");
    // A file that does not load is named with its reason, and the edit gets
    // its last accepted name back.
    auto* file = Find<TEdit>(form, "EditTripod");
    // A folder that does not exist, so loading fails.
    file->SetText("/nowhere/cap.bmp");
    String told;
    int messages = 0;
    ExpectModal("frmMessageBox", [&](TForm* box) {
      ++messages;
      told = Find<TLabel>(box, "LabelMessage")->Caption();
      // The message takes the focus from the edit, which runs its exit.
      file->OnExit(file);
      Click(Find<TControl>(box, "ButtonOK"));
    });
    Key(file, VK_RETURN);
    // One message even though the exit also ran while it was shown.
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(told, "Error loading image \"/nowhere/cap.bmp\": no such file");
    // The last accepted name is empty, since no tripod cap was set, and the reset stays disabled.
    EXPECT_EQ(file->Text(), "");
    EXPECT_EQ(Find<TImageButtonRyn>(form, "ButtonResetTripod")->GetState(), BSDisabled);
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  // The script cancels, so the answer is false; said is checked once the dialog is gone.
  EXPECT_FALSE(ExecuteScripted());
  EXPECT_EQ(said, (std::vector<String>{"Invalid size value: \"big\" is not a number.",
                                       "Invalid position value: \"-90.5°\" is not a number."}));
}

// Ok finds a typed number that is none and says so; that message takes the
// focus from a cap's file field holding a name that does not load, and the
// field's exit says so too. Both are said in turn, the first keeping its
// text until it is answered, and the dialog stays for the user to mend them.
TEST_F(CapsDialogTest, TypedNumberAndCapFileRefusedTogetherAreSaidInTurn) {
  // Each case: a file field given a name that does not load, a number field given text that is no
  // number, the two messages in the order they must appear, and a value that mends the number
  // before the next case.
  const struct {
    const char* fileEdit;
    const char* file;
    const char* numberEdit;
    const char* number;
    const char* mended;
    std::vector<String> said;
  } cases[] = {
      {"EditCeiling", "b-a03", "EditTripodRotation", "2063E", "0",
       {"Invalid position value: \"2063E\" is not a number.",
        "Error loading image \"b-a03\": an unsupported kind of picture"}},
      {"EditTripod", "/nowhere/tripod.bmp", "EditCeilingDegrees", "x1", "30",
       {"Invalid size value: \"x1\" is not a number.", "Error loading image \"/nowhere/tripod.bmp\": no such file"}},
  };
  ExpectModal("dlgCapsSelection", [&](TForm* form) {
    // Waits for the dialog to be active so the clicks and focus checks below act on it.
    ASSERT_TRUE(WaitUntil([form] { return form->Active(); }));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.fileEdit);
      auto* file = Find<TEdit>(form, c.fileEdit);
      auto* number = Find<TEdit>(form, c.numberEdit);
      Click(file);
      // The file field must hold the focus so that the first message box takes it away and runs
      // the field's exit.
      ASSERT_TRUE(WaitUntil([file] { return file->Focused(); }));
      Type(file, c.file);
      number->SetText(c.number);
      std::vector<String> said;
      const auto read = [&said](TForm* box) { said.push_back(Find<TLabel>(box, "LabelMessage")->Caption()); };
      // The first box is the number's message from Ok. LaterWhen waits until the exit has emptied
      // the file field, then checks this box still shows its own text before answering it.
      ExpectModal("frmMessageBox", [&, file](TForm* box) {
        read(box);
        Screenshot(box, String(c.fileEdit) + "-first");
        // The field's exit gave its old name back and asked for its own
        // message, which waits behind this one.
        LaterWhen([file] { return file->Text().empty(); },
                  [&, box] {
                    EXPECT_EQ(Find<TLabel>(box, "LabelMessage")->Caption(), c.said[0]);
                    Click(Find<TControl>(box, "ButtonOK"));
                  });
      });
      // The second box is the file field's message, shown only after the first is answered.
      ExpectModal("frmMessageBox", [&](TForm* box) {
        read(box);
        Screenshot(box, String(c.fileEdit) + "-second");
        Click(Find<TControl>(box, "ButtonOK"));
      });
      Click(Find<TControl>(form, "ButtonOk"));
      EXPECT_EQ(said, c.said);
      // No script was left waiting, so both boxes appeared.
      EXPECT_EQ(PendingScripts(), 0);
      EXPECT_TRUE(form->Visible());
      // Neither message lets Ok close the dialog.
      EXPECT_EQ(form->ModalResult(), mrNone);
      EXPECT_EQ(file->Text(), "");
      EXPECT_EQ(number->Text(), c.number);
      ASSERT_TRUE(WaitUntil([form] { return form->Active(); }));
      // Mended so the next case's Ok finds only its own bad values.
      number->SetText(c.mended);
    }
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  EXPECT_FALSE(ExecuteScripted());
}

}  // namespace

// A band one row high leaves room for no cap row at all: the library renders
// nothing, so the picture has no cap and the project must not keep one.
TEST_F(CapsDialogTest, ACapThatDoesNotRenderIsNotKept) {
  WriteBmp(PathOf("cap.bmp"), 64, 64);
  project_.SetCeilingCap(PathOf("cap.bmp"), 40, 0);
  project_.SetTripodCap(PathOf("cap.bmp"), 40, 0);
  // One row high, every byte 1.
  const std::vector<unsigned char> thin = Band(200, 1);
  unsigned char* pixels = new unsigned char[thin.size()];
  std::memcpy(pixels, thin.data(), thin.size());
  int w = 200, h = 1;
  double hfov = 360, vfov = 72, pitch = 0;
  const String cap = PathOf("cap.bmp");
  // The edit showing the path proves the cap loaded; only rendering it fails.
  ExpectModal("dlgCapsSelection", [cap](TForm* form) {
    // The caps load: they are offered, but cannot be rendered this small.
    EXPECT_EQ(Find<TEdit>(form, "EditCeiling")->Text(), cap);
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ASSERT_TRUE(dlgCapsSelection->Execute(&project_, pixels, w, h, hfov, vfov, pitch));
  // The band as without caps: the picture has none.
  EXPECT_EQ(h, 1);
  EXPECT_FALSE(project_.HasCeilingCap());
  // Neither cap is kept, though both were set before Execute.
  EXPECT_FALSE(project_.HasTripodCap());
  delete[] pixels;
}
