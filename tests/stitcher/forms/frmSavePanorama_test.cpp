// The save window: what it saves in each format, what going back hands to the
// crop window, a failed save, the layered document, zoom and pan.
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QToolTip>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "core/stitching/MemoryWatch.h"
#include "frmCrop.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/SmartImage.h"
#include "stitcherRyn.h"
#include "stitcher_fixture.h"
#include "support/file_dialog_listing.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;
using namespace ryn::imagefiles;

namespace {

using Bytes = std::vector<unsigned char>;

// Every byte differs from its neighbours, so a misplaced row or column shows.
RgbBuffer Panorama(int width, int height) {
  RgbBuffer b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        b.Data()[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<unsigned char>(x * 3 + y * 5 + c * 80);
  return b;
}

Bytes BytesOf(const RgbBuffer& b) { return Bytes(b.Data(), b.Data() + b.Bytes()); }

Bytes CropOf(const Bytes& pano, int width, const SaveCrop& c) {
  Bytes out;
  for (int y = c.top; y <= c.bottom; ++y) {
    const auto row = pano.begin() + (static_cast<long>(y) * width + c.left) * 3;
    out.insert(out.end(), row, row + c.Width() * 3);
  }
  return out;
}

Bytes FileBytes(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes RowsOf(TBitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width() * 3);
  return out;
}

// Writes past the given size fail, as on a full disk.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, handler_);
  }

 private:
  rlimit previous_{};
  sighandler_t handler_ = nullptr;
};

struct HandedBack {
  int count = 0;
  StitchingProject* project = nullptr;
  RgbBuffer panorama;
  double hfov = 0, vfov = 0, pitch = 0;
};

class SavePanoramaTest : public StitcherWindows {
 protected:
  void SetUp() override {
    StitcherWindows::SetUp();
    // Closing the window shows the optics selection, whose first showing
    // would open the modal welcome tip once its start timer fires (soon
    // enough under load to block a later test's input).
    WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
    form = frmSavePanorama;
    form->BackRoute = [this](StitchingProject* project, RgbBuffer panorama, double hfov, double vfov, double pitch) {
      ++back.count;
      delete back.project;
      back.project = project;
      back.panorama = std::move(panorama);
      back.hfov = hfov, back.vfov = vfov, back.pitch = pitch;
    };
  }
  void TearDown() override {
    delete back.project;
    StitcherWindows::TearDown();
  }

  // Opens the window on a numbered panorama of 360 x 180 degrees.
  void Open(StitchingProject* project, int width, int height, const SaveCrop& crop) {
    RgbBuffer pano = Panorama(width, height);
    input = BytesOf(pano);
    inputWidth = width;
    form->Execute(project, std::move(pano), width, height, 360, 180, 0, crop.left, crop.top, crop.right, crop.bottom);
    ASSERT_TRUE(ShowAndWait(form));
  }
  void ChooseFormat(int index) {
    form->ComboBoxFormat->SetItemIndex(index);
    form->ComboBoxFormatChange(form->ComboBoxFormat);
  }
  void Slide(TTrackBarMouse* bar, int position) {
    bar->SetPosition(position);
    form->TrackBarBrightnessMouseUp(bar, mbLeft, {}, 0, 0);
  }
  Bytes After() const {
    return Bytes(form->AfterPixels(), form->AfterPixels() + static_cast<size_t>(form->CurrentWidth()) *
                                                               form->CurrentHeight() * 3);
  }
  Bytes Before() const {
    return Bytes(form->CurrentPixels(), form->CurrentPixels() + static_cast<size_t>(form->CurrentWidth()) *
                                                                   form->CurrentHeight() * 3);
  }
  // Saves under path; the dialog check sees the dialog as the user would.
  void Save(const String& path, std::function<void(TOpenDialog&)> check = {}) {
    ExpectSaveDialog(path, std::move(check));
    Click(form->ButtonNext);
  }

  TfrmSavePanorama* form = nullptr;
  HandedBack back;
  Bytes input;
  int inputWidth = 0;
};

// A row of ordinary pictures 45 degrees apart, placed as a run would, so
// that it has a layered document.
std::unique_ptr<StandardORStitchingProject> PlacedRow(const String& folder, int count) {
  auto project = std::make_unique<StandardORStitchingProject>();
  for (int i = 0; i < count; ++i) {
    const String path = folder + "/row" + std::to_string(i) + ".bmp";
    WriteBmp(path, 64, 48);
    EXPECT_EQ(project->SetImage("p", path, i), 0);
  }
  project->SetFullPanorama(false);
  project->SetLensHFOV(60);
  for (int i = 0; i < count; ++i) project->SetImageParameters(i, 45.0 * i, 0, 0);
  return project;
}

}  // namespace

TEST_F(SavePanoramaTest, BackHandsTheUnadjustedPanoramaAndKeepsTheSliders) {
  Open(new StandardORStitchingProject(), 90, 40, {7, 5, 70, 33});
  StitchingProject* project = form->Project();
  EXPECT_EQ(form->CurrentWidth(), 64);
  EXPECT_EQ(form->CurrentHeight(), 29);
  EXPECT_EQ(Before(), CropOf(input, inputWidth, {7, 5, 70, 33}));
  Slide(form->TrackBarBrightness, 80);
  Slide(form->TrackBarAmount, 60);
  EXPECT_NE(After(), Before());

  Click(form->ButtonBack);
  EXPECT_EQ(back.count, 1);
  EXPECT_EQ(back.project, project);
  EXPECT_EQ(form->Project(), nullptr);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(BytesOf(back.panorama), input) << "the panorama comes back byte for byte";
  EXPECT_EQ(back.panorama.Width(), 90);
  EXPECT_DOUBLE_EQ(back.hfov, 360);
  EXPECT_DOUBLE_EQ(back.vfov, 180);
  EXPECT_DOUBLE_EQ(back.pitch, 0);

  // Continuing again shows the crop as it was, adjusted by the sliders kept.
  StitchingProject* again = back.project;
  back.project = nullptr;
  form->Execute(again, std::move(back.panorama), 90, 40, 360, 180, 0, 7, 5, 70, 33);
  EXPECT_EQ(Before(), CropOf(input, inputWidth, {7, 5, 70, 33}));
  EXPECT_EQ(form->TrackBarBrightness->Position(), 80);
  EXPECT_EQ(form->TrackBarAmount->Position(), 60);
  EXPECT_NE(After(), Before());
  Screenshot(form, "adjusted");
}

TEST_F(SavePanoramaTest, NeutralBmpSavesTheCropsPixelsAndAngles) {
  // Without the top 30 rows and the bottom 10 of 180 rows of 180 degrees.
  Open(new StandardORStitchingProject(), 360, 180, {0, 30, 359, 169});
  ChooseFormat(TfrmSavePanorama::sfBMP);
  EXPECT_EQ(form->ButtonReset->GetState(), BSDisabled);
  EXPECT_FALSE(form->TrackBarJPEGQuality->Visible());
  EXPECT_EQ(After(), Before()) << "nothing to adjust, nothing to compress";
  EXPECT_EQ(form->LabelCompressedImageSizeValue->Caption(), SizeText(360 * 140 * 3 + 40));
  Screenshot(form, "bmp");

  const String path = PathOf("pano.bmp");
  Save(path, [](TOpenDialog& d) {
    EXPECT_EQ(d.Title(), "Save Panorama");
    EXPECT_EQ(d.Filter(), "Bitmap Kelvora Panorama (*.bmp)|*.bmp");
    EXPECT_EQ(d.DefaultExt(), "bmp");
    EXPECT_TRUE(d.Options() & ofOverwritePrompt);
  });
  TSmartBMP_SIRyn saved;
  saved.LoadFromFile(path);
  EXPECT_EQ(RowsOf(saved), CropOf(input, inputWidth, {0, 30, 359, 169}));
  EXPECT_FLOAT_EQ(saved.HorizontalFOV, 360);
  EXPECT_FLOAT_EQ(saved.VerticalFOV, 140);
  // vfov/2 - top x vfov/height - crop vfov/2 = 90 - 30 - 70.
  EXPECT_FLOAT_EQ(saved.Pitch, -10);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "PanoInitialDir", ""), Folder());
  // A finished save goes back to the crop window with the whole panorama.
  EXPECT_EQ(back.count, 1);
  EXPECT_EQ(BytesOf(back.panorama), input);
  EXPECT_FALSE(form->Visible());
}

TEST_F(SavePanoramaTest, JpegIsCompressedOnceAtTheChosenQualityFromTheAdjustedPicture) {
  const SaveCrop crop{10, 4, 109, 63};
  Open(new StandardORStitchingProject(), 120, 70, crop);
  form->TrackBarJPEGQuality->SetPosition(60);
  form->TrackBarJPEGQualityMouseUp(form->TrackBarJPEGQuality, mbLeft, {}, 0, 0);
  Slide(form->TrackBarContrast, 70);
  Slide(form->TrackBarAmount, 40);
  EXPECT_EQ(form->ButtonReset->GetState(), BSNormal);

  // What the saved stream must be: the crop adjusted, sharpened and encoded
  // once at quality 60.
  Bytes expected = CropOf(input, inputWidth, crop);
  AdjustColorsRGB(expected.data(), 100, 60, 0.7, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, expected.data());
  SharpenRGB(expected.data(), 100, 60, 0.4, 0, expected.data());
  TSmartJPG_SIRyn once;
  once.SetPixelFormat(pf24bit);
  once.SetSize(100, 60);
  for (int y = 0; y < 60; ++y) std::memcpy(once.ScanLine(y), expected.data() + y * 300, 300);
  once.Quality = 60;
  once.CompressToMemory();
  // The view shows that stream's artefacts.
  EXPECT_EQ(form->LabelCompressedImageSizeValue->Caption(), SizeText(once.CompressedSize()));
  EXPECT_NE(After(), expected);

  const String path = PathOf("pano.jpg");
  Save(path, [](TOpenDialog& d) { EXPECT_EQ(d.Filter(), "JPEG Kelvora Panorama (*.jpg)|*.jpg"); });
  const Bytes file = FileBytes(path);
  ASSERT_GT(file.size(), static_cast<size_t>(once.CompressedSize()));
  EXPECT_EQ(Bytes(file.begin(), file.begin() + once.CompressedSize()),
            Bytes(once.CompressedData(), once.CompressedData() + once.CompressedSize()));
  TSmartJPG_SIRyn saved;
  saved.LoadFromFile(path);
  EXPECT_EQ(saved.Width(), 100);
  EXPECT_FLOAT_EQ(saved.HorizontalFOV, 300);
  EXPECT_FLOAT_EQ(saved.VerticalFOV, 60 * 180.0f / 70);
  EXPECT_EQ(back.count, 1);
}

TEST_F(SavePanoramaTest, AFailedSaveKeepsTheOldFileAndTheWindow) {
  std::filesystem::create_directories(Folder() + "/faces");
  std::ofstream(PathOf("blocker")) << "a file where a folder should be";
  const String tooLarge = "the file is too large for the disk";
  const struct {
    const char* what;
    int format;
    String path;
    bool fullDisk;
    String reason;
    String named;  // the file the message names, when not the one chosen
  } cases[] = {
      {"jpeg on a full disk", TfrmSavePanorama::sfJPEG, PathOf("old.jpg"), true, tooLarge, ""},
      {"bmp on a full disk", TfrmSavePanorama::sfBMP, PathOf("old.bmp"), true, tooLarge, ""},
      {"bmp into no folder", TfrmSavePanorama::sfBMP, PathOf("blocker/pano.bmp"), false, "the folder does not exist", ""},
      {"cube faces on a full disk", TfrmSavePanorama::sfCubeFaces, PathOf("faces/hall.bmp"), true, tooLarge,
       PathOf("faces/front_hall.bmp")},
  };
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  const Bytes old = {'k', 'e', 'e', 'p'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.fullDisk) { ASSERT_FALSE(std::filesystem::exists(c.path)); }
    const String replaced = c.format == TfrmSavePanorama::sfCubeFaces ? PathOf("faces/front_hall.bmp") : c.path;
    if (c.fullDisk) std::ofstream(replaced, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 4);
    ChooseFormat(c.format);
    String shown;
    ExpectSaveDialog(c.path);
    // The face it would replace is asked about first.
    if (c.format == TfrmSavePanorama::sfCubeFaces && c.fullDisk) AnswerMessageBox("ButtonYes");
    AnswerMessageBox("ButtonOK", &shown);
    {
      std::unique_ptr<FullDisk> full;
      if (c.fullDisk) full = std::make_unique<FullDisk>(1000);
      form->ButtonNextClick(form->ButtonNext);
    }
    EXPECT_EQ(shown, "Error saving panorama \"" + (c.named.empty() ? c.path : c.named) + "\"\nReason: " + c.reason + ".");
    if (c.fullDisk) { EXPECT_EQ(FileBytes(replaced), old); }
    EXPECT_TRUE(form->Visible());
    EXPECT_NE(form->Project(), nullptr);
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(form->LabelStatus->Caption(), "Done.");
  }
  // No temporary file was left behind by any writer.
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  std::vector<std::string> faces;
  for (const auto& entry : std::filesystem::directory_iterator(Folder() + "/faces"))
    faces.push_back(entry.path().filename());
  EXPECT_EQ(faces, std::vector<std::string>{"front_hall.bmp"});

  // The user may simply save again.
  ChooseFormat(TfrmSavePanorama::sfJPEG);
  Save(PathOf("old.jpg"));
  EXPECT_NE(FileBytes(PathOf("old.jpg")), old);
  EXPECT_EQ(back.count, 1);
}

// A file the user made read-only is kept unless the user says yes to
// replacing it, in every format; a yes replaces it, and it stays read-only.
TEST_F(SavePanoramaTest, AReadOnlyFileIsReplacedOnlyWhenTheUserSaysYes) {
  const String rows = Folder() + "/rows";
  std::filesystem::create_directories(rows);
  Open(PlacedRow(rows, 3).release(), 160, 48, {0, 0, 159, 47});
  const struct {
    int format;
    String chosen, replaced;
    Bytes magic;
  } cases[] = {
      {TfrmSavePanorama::sfJPEG, PathOf("pano.jpg"), PathOf("pano.jpg"), {0xFF, 0xD8}},
      {TfrmSavePanorama::sfBMP, PathOf("pano.bmp"), PathOf("pano.bmp"), {'B', 'M'}},
      {TfrmSavePanorama::sfPSD, PathOf("pano.psd"), PathOf("pano.psd"), {'8', 'B', 'P', 'S'}},
      {TfrmSavePanorama::sfCubeFaces, PathOf("hall.bmp"), PathOf("top_hall.bmp"), {'B', 'M'}},
  };
  const Bytes old = {'k', 'e', 'e', 'p'};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replaced);
    std::ofstream(c.replaced, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 4);
    std::filesystem::permissions(c.replaced, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ChooseFormat(c.format);
    // Faces that exist are asked about first, the read-only one then.
    const bool faces = c.format == TfrmSavePanorama::sfCubeFaces;
    String asked;
    ExpectSaveDialog(c.chosen);
    if (faces) AnswerMessageBox("ButtonYes");
    AnswerMessageBox("ButtonNo", &asked);
    form->ButtonNextClick(form->ButtonNext);
    EXPECT_EQ(asked, "\"" + c.replaced + "\" is read-only. Do you want to replace it?");
    EXPECT_EQ(FileBytes(c.replaced), old);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(back.count, 0);

    ExpectSaveDialog(c.chosen);
    if (faces) AnswerMessageBox("ButtonYes");
    AnswerMessageBox("ButtonYes");
    form->ButtonNextClick(form->ButtonNext);
    EXPECT_EQ(PendingScripts(), 0);
    const Bytes saved = FileBytes(c.replaced);
    ASSERT_GT(saved.size(), c.magic.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<long>(c.magic.size())), c.magic);
    EXPECT_EQ(std::filesystem::status(c.replaced).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    ASSERT_EQ(back.count, 1);
    // The crop window hands the panorama back, as after any save.
    back.count = 0;
    form->Execute(back.project, std::move(back.panorama), 160, 48, 360, 180, 0, 0, 0, 159, 47);
    back.project = nullptr;
    ASSERT_TRUE(ShowAndWait(form));
  }
}

TEST_F(SavePanoramaTest, CubeFacesAreSixFilesBesideTheChosenName) {
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  ChooseFormat(TfrmSavePanorama::sfCubeFaces);
  EXPECT_EQ(form->ButtonPreview->GetState(), BSDisabled);
  int side = 0;
  getCubicFace_STCRyn(nullptr, 400, 200, 360, 180, 0, 0, nullptr, &side, 0, 0, 0);
  ASSERT_GT(side, 0);
  EXPECT_EQ(form->LabelCompressedImageSizeValue->Caption(), SizeText(18LL * side * side + 240));

  // A name that exists already is not asked about.
  const String chosen = PathOf("hall.bmp");
  std::ofstream(chosen) << "mine";
  Save(chosen, [](TOpenDialog& d) {
    EXPECT_FALSE(d.Options() & ofOverwritePrompt);
    EXPECT_EQ(d.Filter(), "Bitmap (*.bmp)|*.bmp");
  });
  EXPECT_EQ(FileBytes(chosen), (Bytes{'m', 'i', 'n', 'e'}));
  std::unique_ptr<unsigned char[]> face(new unsigned char[static_cast<size_t>(side) * side * 3]);
  const Bytes pano = CropOf(input, inputWidth, {0, 0, 399, 199});
  int index = 0;
  for (const char* name : {"front_", "right_", "back_", "left_", "top_", "bottom_"}) {
    SCOPED_TRACE(name);
    TBitmap saved;
    saved.LoadFromFile(PathOf(String(name) + "hall.bmp"));
    EXPECT_EQ(saved.Width(), side);
    EXPECT_EQ(saved.Height(), side);
    int s = side;
    getCubicFace_STCRyn(pano.data(), 400, 200, 360, 180, 0, index++, face.get(), &s, 0, 0, 0);
    EXPECT_EQ(RowsOf(saved), Bytes(face.get(), face.get() + static_cast<size_t>(side) * side * 3));
  }
  EXPECT_EQ(back.count, 1);
}

namespace {

// What a file holds, by its first bytes.
String KindOfFile(const String& path) {
  const Bytes head = FileBytes(path);
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return "jpg";
  if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return "bmp";
  if (head.size() >= 4 && Bytes(head.begin(), head.begin() + 4) == (Bytes{'8', 'B', 'P', 'S'})) return "psd";
  return head.empty() ? "nothing" : "other";
}

}  // namespace

TEST_F(SavePanoramaTest, EachFormatIsWrittenUnderItsOwnExtension) {
  auto row = PlacedRow(Folder(), 3);
  Open(row.release(), 160, 48, {0, 0, 159, 47});
  // Back from a save, the crop window hands the panorama on again.
  auto reopen = [this](int format) {
    StitchingProject* project = back.project;
    back.project = nullptr;
    form->Execute(project, std::move(back.panorama), 160, 48, 360, 180, 0, 0, 0, 159, 47);
    ASSERT_TRUE(ShowAndWait(form));
    ChooseFormat(format);
  };
  auto offered = [](const String& name) {
    return [name](TOpenDialog& d) { EXPECT_EQ(d.FileName(), name) << "the name offered"; };
  };
  Save(PathOf("pano.jpg"));
  // Each format offers the last name with its own extension; the user takes it.
  const struct {
    int format;
    const char* name;
  } road[] = {{TfrmSavePanorama::sfBMP, "pano.bmp"},
              {TfrmSavePanorama::sfPSD, "pano.psd"},
              {TfrmSavePanorama::sfCubeFaces, "pano.bmp"}};
  for (const auto& step : road) {
    SCOPED_TRACE(step.name);
    reopen(step.format);
    Save(PathOf(step.name), offered(PathOf(step.name)));
  }
  EXPECT_EQ(back.count, 4);
  for (const char* name : {"pano.jpg", "pano.bmp", "pano.psd", "front_pano.bmp", "right_pano.bmp", "back_pano.bmp",
                           "left_pano.bmp", "top_pano.bmp", "bottom_pano.bmp"}) {
    const String ext = ExtractFileExt(name).substr(1);
    EXPECT_EQ(KindOfFile(PathOf(name)), ext) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("front_pano.psd")));

  // A name typed with another format's extension keeps the file of that name
  // and gets the chosen format's extension.
  const Bytes jpeg = FileBytes(PathOf("pano.jpg"));
  reopen(TfrmSavePanorama::sfBMP);
  Save(PathOf("pano.jpg"));
  EXPECT_EQ(FileBytes(PathOf("pano.jpg")), jpeg);
  EXPECT_EQ(KindOfFile(PathOf("pano.jpg.bmp")), "bmp");
  EXPECT_EQ(back.count, 5);
}

TEST_F(SavePanoramaTest, CubeFacesThatExistAreReplacedOnlyWhenTheUserSaysSo) {
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  std::ofstream(PathOf("top_hall.bmp")) << "mine";
  std::ofstream(PathOf("left_hall.bmp")) << "mine too";
  ChooseFormat(TfrmSavePanorama::sfCubeFaces);
  String asked;
  ExpectSaveDialog(PathOf("hall.bmp"));
  AnswerMessageBox("ButtonNo", &asked);
  Click(form->ButtonNext);
  EXPECT_EQ(asked, "Cube faces named after \"hall.bmp\" already exist in this folder.\nDo you want to replace them?");
  EXPECT_EQ(FileBytes(PathOf("top_hall.bmp")), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(std::filesystem::exists(PathOf("front_hall.bmp"))) << "no face is written";
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(back.count, 0);

  ExpectSaveDialog(PathOf("hall.bmp"));
  AnswerMessageBox("ButtonYes");
  Click(form->ButtonNext);
  for (const char* face : {"front_", "right_", "back_", "left_", "top_", "bottom_"})
    EXPECT_EQ(KindOfFile(PathOf(String(face) + "hall.bmp")), "bmp") << face;
  EXPECT_EQ(back.count, 1);
}

namespace {

const char* const kFaceNames[] = {"front_", "right_", "back_", "left_", "top_", "bottom_"};

// Older faces at the first, second and fifth name: a failure at the third
// face has faces to keep before it and after it.
bool HasOlderFace(int index) { return index == 0 || index == 1 || index == 4; }
Bytes OlderFace(int index) { return {'o', 'l', 'd', static_cast<unsigned char>(index)}; }

void PutOlderFaces(const String& folder) {
  for (int i = 0; i < 6; ++i) {
    if (!HasOlderFace(i)) continue;
    const Bytes bytes = OlderFace(i);
    std::ofstream(folder + "/" + kFaceNames[i] + "hall.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

unsigned long long FreeBytes(const String& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return 0;
  return static_cast<unsigned long long>(disk.f_bfree) * disk.f_frsize;
}

}  // namespace

class CubeFacesAllOrNone : public SavePanoramaTest {
 protected:
  // Saves the six faces as hall.bmp in folder; the error message shown when it fails.
  String SaveFaces(const String& folder, bool facesExist, bool fails = true) {
    ChooseFormat(TfrmSavePanorama::sfCubeFaces);
    String shown;
    ExpectSaveDialog(folder + "/hall.bmp");
    if (facesExist) AnswerMessageBox("ButtonYes");
    if (fails) AnswerMessageBox("ButtonOK", &shown);
    form->ButtonNextClick(form->ButtonNext);
    EXPECT_EQ(PendingScripts(), 0);
    return shown;
  }
  // No new face stayed: the older ones have their bytes, the other names
  // hold nothing (but `blocked`, which holds what the test put there), and
  // no temporary file is left.
  void ExpectOnlyOlderFaces(const String& folder, bool older, int blocked = -1) {
    for (int i = 0; i < 6; ++i) {
      const String face = folder + "/" + kFaceNames[i] + "hall.bmp";
      SCOPED_TRACE(face);
      if (older && HasOlderFace(i)) {
        EXPECT_EQ(FileBytes(face), OlderFace(i));
      } else if (i != blocked) {
        EXPECT_FALSE(std::filesystem::exists(face));
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(back.count, 0);
  }
  String Message(const String& file, const String& reason) const {
    return "Error saving panorama \"" + file + "\"\nReason: " + reason + ".";
  }
};

// A face that cannot be written after two were: neither of those two lands,
// and the message names the face that failed, not the name chosen.
TEST_F(CubeFacesAllOrNone, AFailureAtTheThirdFaceLeavesNoFaceAndNamesThatFace) {
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  PutOlderFaces(Folder());
  std::filesystem::create_directory(PathOf("back_hall.bmp"));
  EXPECT_EQ(SaveFaces(Folder(), true), Message(PathOf("back_hall.bmp"), "not a regular file"));
  ExpectOnlyOlderFaces(Folder(), true, 2);
  EXPECT_EQ(form->LabelStatus->Caption(), "Done.");

  // Once the name is free all six land over the older ones.
  std::filesystem::remove(PathOf("back_hall.bmp"));
  SaveFaces(Folder(), true, false);
  for (const char* face : kFaceNames) EXPECT_EQ(KindOfFile(PathOf(String(face) + "hall.bmp")), "bmp") << face;
  EXPECT_EQ(back.count, 1);
}

// On a disk of its own that holds two faces and a half, and on one mounted
// read-only: what the user is told, and that the disk keeps what it had.
TEST_F(CubeFacesAllOrNone, OnAFullOrReadOnlyDiskNoFaceLandsAndTheMessageSaysWhy) {
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  const unsigned long page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
  const unsigned long facePages = (54 + 100 * 300 + page - 1) / page;  // a face is 100 x 100 pixels
  const struct {
    const char* what;
    bool older, readOnly;
    int failing;
    String reason;
  } cases[] = {
      {"full at the third face, older faces there", true, false, 2, "the disk is full"},
      {"full at the third face, no faces there", false, false, 2, "the disk is full"},
      {"read-only, older faces there", true, true, 0, "the disk or folder is read-only"},
      {"read-only, no faces there", false, true, 0, "the disk or folder is read-only"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three pages for the older faces, two faces, half a face.
    rtest::SmallDisk disk(Folder() + "/disk" + std::to_string(n++), page * (3 + 2 * facePages + facePages / 2));
    if (!disk.Mounted()) GTEST_SKIP() << "no file system may be mounted here";
    if (c.older) PutOlderFaces(disk.path());
    if (c.readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    const unsigned long long free = FreeBytes(disk.path());
    const String failing = disk / (String(kFaceNames[c.failing]) + "hall.bmp");
    EXPECT_EQ(SaveFaces(disk.path(), c.older), Message(failing, c.reason));
    ExpectOnlyOlderFaces(disk.path(), c.older);
    EXPECT_EQ(FreeBytes(disk.path()), free) << "the disk has its space back";
    if (c.readOnly) {
      // One file is told the same.
      ChooseFormat(TfrmSavePanorama::sfBMP);
      String shown;
      ExpectSaveDialog(disk / "pano.bmp");
      AnswerMessageBox("ButtonOK", &shown);
      form->ButtonNextClick(form->ButtonNext);
      EXPECT_EQ(shown, Message(disk / "pano.bmp", c.reason));
    }
  }
}

TEST_F(SavePanoramaTest, LayeredDocumentsOnlyForRowsAndTwoOrThreeFisheyes) {
  const struct {
    const char* what;
    std::function<StitchingProject*()> make;
    bool psd;
  } cases[] = {
      {"ordinary row", [] { return new StandardORStitchingProject(); }, true},
      {"fisheye row", [] { return new SigmaORStitchingProject(false); }, true},
      {"one fisheye", [] { return new OneFEStitchingProject(false); }, false},
      {"two fisheyes", [] { return new TwoFEStitchingProject(); }, true},
      {"three fisheyes", [] { return new ThreeFEStitchingProject(false); }, true},
      {"mirror optic", [] { return new OSStitchingProject(0); }, false},
      {"cube faces", [] { return new CubicStitchingProject(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.make(), 40, 20, {0, 0, 39, 19});
    TStringList* items = form->ComboBoxFormat->Items();
    ASSERT_EQ(items->Count(), c.psd ? 4 : 3);
    EXPECT_EQ(items->Strings(0), "JPG");
    EXPECT_EQ(items->Strings(1), "BMP");
    EXPECT_EQ(items->Strings(2), "6 cube faces (BMP)");
    if (c.psd) { EXPECT_EQ(items->Strings(3), "PSD"); }
    EXPECT_EQ(form->ComboBoxFormat->ItemIndex(), 0);
    EXPECT_TRUE(form->TrackBarJPEGQuality->Visible());
    // The longest item shows whole beside the drop-down arrow.
    EXPECT_GE(form->ComboBoxFormat->Width(), WidgetOf(form->ComboBoxFormat)->sizeHint().width());
  }
  ChooseFormat(TfrmSavePanorama::sfCubeFaces);
  Screenshot(form, "cube-faces-chosen");
}

TEST_F(SavePanoramaTest, TheLayeredDocumentIsMadeOnceAndSavedWithTheAdjustments) {
  auto row = PlacedRow(Folder(), 3);
  Open(row.release(), 160, 48, {0, 0, 159, 47});
  ChooseFormat(TfrmSavePanorama::sfPSD);
  ASSERT_EQ(form->PSDSaversMade(), 1);
  EXPECT_EQ(form->ButtonPreview->GetState(), BSDisabled);
  EXPECT_FALSE(form->TrackBarJPEGQuality->Visible());
  const int compositeWidth = form->CurrentWidth();
  ChooseFormat(TfrmSavePanorama::sfJPEG);
  EXPECT_EQ(form->CurrentWidth(), 160);
  ChooseFormat(TfrmSavePanorama::sfPSD);
  EXPECT_EQ(form->PSDSaversMade(), 1) << "switching back reuses the document";
  EXPECT_EQ(form->CurrentWidth(), compositeWidth);
  Screenshot(form, "psd");

  // A failed save that adjusted the layers must not adjust them twice on
  // the next try: that one starts from a fresh document.
  Slide(form->TrackBarRed, 80);
  std::ofstream(PathOf("blocker")) << "x";
  ExpectSaveDialog(PathOf("blocker/doc.psd"), [](TOpenDialog& d) { EXPECT_EQ(d.DefaultExt(), "psd"); });
  AnswerMessageBox("ButtonOK");
  Click(form->ButtonNext);
  EXPECT_EQ(back.count, 0);
  Save(PathOf("doc.psd"));
  EXPECT_EQ(form->PSDSaversMade(), 2);
  const Bytes file = FileBytes(PathOf("doc.psd"));
  ASSERT_GT(file.size(), 4u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'8', 'B', 'P', 'S'}));
  EXPECT_EQ(back.count, 1);
}

TEST_F(SavePanoramaTest, ZoomAndPanMoveBothViewsTogether) {
  Open(new StandardORStitchingProject(), 1600, 800, {0, 0, 1599, 799});
  ChooseFormat(TfrmSavePanorama::sfBMP);
  const int boxW = form->ImageOriginal->Width();
  const int boxH = form->ImageOriginal->Height();
  // Real size at first, shown from the middle.
  EXPECT_EQ(form->ZoomLevel(), 0);
  EXPECT_EQ(form->ButtonZoomIn->GetState(), BSDisabled);
  EXPECT_EQ(form->ButtonRealSize->GetState(), BSDisabled);
  EXPECT_EQ(form->ButtonZoomOut->GetState(), BSNormal);

  // Drag past the left edge: the picture's edge stops at the view's edge.
  TPoint pan = form->PanOffset();
  Press(form->ImageOriginal, {100, 100});
  MoveTo(form->ImageOriginal, {130, 90});
  EXPECT_EQ(form->PanOffset().X, std::min(0, pan.X + 30));
  EXPECT_EQ(form->PanOffset().Y, pan.Y - 10);
  MoveTo(form->ImageOriginal, {boxW + 300, 90});
  Release(form->ImageOriginal, {boxW + 300, 90});
  EXPECT_EQ(form->PanOffset().X, 0);
  const std::unique_ptr<TBitmap> left(GrabBitmap(form->ImageOriginal));
  const std::unique_ptr<TBitmap> right(GrabBitmap(form->ImageCompressed));
  EXPECT_EQ(RowsOf(*left), RowsOf(*right)) << "both views show the same place";
  Screenshot(form, "real-size");

  Click(form->ButtonFit);
  const int fit = FitZoomLevel(1600, 800, boxW, boxH);
  EXPECT_EQ(form->ZoomLevel(), fit);
  EXPECT_LE(1600 >> -fit, boxW);
  EXPECT_LE(800 >> -fit, boxH);
  EXPECT_EQ(form->ButtonZoomOut->GetState(), BSDisabled);
  EXPECT_EQ(form->ButtonFit->GetState(), BSDisabled);
  EXPECT_EQ(form->ButtonZoomIn->GetState(), BSNormal);
  Click(form->ButtonZoomOut);
  EXPECT_EQ(form->ZoomLevel(), fit) << "no zooming out past the box";
  // A picture smaller than the box does not move.
  pan = form->PanOffset();
  Press(form->ImageCompressed, {50, 50});
  MoveTo(form->ImageCompressed, {80, 70});
  Release(form->ImageCompressed, {80, 70});
  EXPECT_EQ(form->PanOffset().X, pan.X);
  EXPECT_EQ(form->PanOffset().Y, pan.Y);
  Screenshot(form, "fit");
  Click(form->ButtonZoomIn);
  EXPECT_EQ(form->ZoomLevel(), fit + 1);
  Click(form->ButtonRealSize);
  EXPECT_EQ(form->ZoomLevel(), 0);
}

TEST_F(SavePanoramaTest, AdvancedShowsResetThenHidesTheSliders) {
  Open(new StandardORStitchingProject(), 200, 100, {0, 0, 199, 99});
  // At the designed size, where the bottom row is tightest.
  form->Frame()->Restore();
  form->SetBounds(0, 0, 800, 580);
  Pump();
  EXPECT_LT(form->PanelImages->Height(), form->PanelBack->Height());
  Click(form->ButtonAdvanced);
  EXPECT_EQ(form->PanelButtonAdvanced->Width(), 151);
  EXPECT_LT(form->PanelImages->Height(), form->PanelBack->Height());
  Screenshot(form, "advanced");
  Click(form->ButtonAdvanced);
  EXPECT_EQ(form->PanelButtonAdvanced->Width(), 76);
  EXPECT_EQ(form->PanelImages->Height(), form->PanelBack->Height());
  Screenshot(form, "plain");

  // Reset brings every slider home and disables itself.
  Slide(form->TrackBarGamma, 20);
  Slide(form->TrackBarThreshold, 30);
  EXPECT_EQ(form->ButtonReset->GetState(), BSNormal);
  form->ButtonResetClick(form->ButtonReset);
  EXPECT_EQ(form->Sliders(), SliderPositions{});
  EXPECT_EQ(form->ButtonReset->GetState(), BSDisabled);
}

TEST_F(SavePanoramaTest, ClosingAsksAndYesEndsTheStitching) {
  Open(new StandardORStitchingProject(), 60, 30, {0, 0, 59, 29});
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  Click(form->ButtonCancel);
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_TRUE(form->Visible());
  EXPECT_NE(form->Project(), nullptr);

  AnswerMessageBox("ButtonYes");
  Click(form->Frame()->ButtonClose());
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Project(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  EXPECT_EQ(back.count, 0);
  EXPECT_EQ(form->AfterPixels(), nullptr) << "hiding frees the pictures";
}

TEST_F(SavePanoramaTest, ACancelledDialogChangesNothing) {
  Open(new StandardORStitchingProject(), 60, 30, {0, 0, 59, 29});
  WriteSettingString(kStitcherSettingsKey, "PanoInitialDir", "/somewhere");
  ExpectSaveDialog("", [](TOpenDialog& d) { EXPECT_EQ(d.InitialDir(), "/somewhere"); });
  Click(form->ButtonNext);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "PanoInitialDir", ""), "/somewhere");
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(back.count, 0);
}

TEST_F(SavePanoramaTest, WhileAStageRunsTheWindowIgnoresWhatWouldPullItsPicturesAway) {
  Open(new StandardORStitchingProject(), 200, 100, {0, 0, 199, 99});
  struct Seen {
    bool ran = false, busy = false;
    int index = -1, format = -1;
  } seen;
  // Arrives while the adjustment stage lets pending messages through.
  Later([&] {
    seen.ran = true;
    seen.busy = form->Busy();
    form->ComboBoxFormat->SetItemIndex(TfrmSavePanorama::sfBMP);
    form->ComboBoxFormatChange(form->ComboBoxFormat);
    seen.index = form->ComboBoxFormat->ItemIndex();
    seen.format = form->Format();
    // Neither a close (no question asked) nor Back nor Save does anything.
    form->Close();
    form->ButtonBackClick(form->ButtonBack);
    form->ButtonNextClick(form->ButtonNext);
  });
  Slide(form->TrackBarSaturation, 90);
  ASSERT_TRUE(seen.ran);
  EXPECT_TRUE(seen.busy);
  EXPECT_EQ(seen.index, TfrmSavePanorama::sfJPEG) << "the selection is put back";
  EXPECT_EQ(seen.format, TfrmSavePanorama::sfJPEG);
  EXPECT_TRUE(form->Visible());
  EXPECT_NE(form->AfterPixels(), nullptr);
  EXPECT_EQ(back.count, 0);
  EXPECT_FALSE(form->Busy());
}

TEST_F(SavePanoramaTest, PreviewShowsTheAdjustedPictureAndTheViewsComeBack) {
  Open(new StandardORStitchingProject(), 400, 200, {0, 0, 399, 199});
  Slide(form->TrackBarBrightness, 70);
  const Bytes before = After();
  bool shown = false;
  ExpectModal("frmPreview", [&](TForm* preview) {
    shown = true;
    Click(static_cast<TSkinnedFormRyn*>(preview)->Frame()->ButtonClose());
  });
  Click(form->ButtonPreview);
  EXPECT_TRUE(shown);
  EXPECT_EQ(After(), before) << "the adjustment ran again on return";
  // Not for the formats the viewer cannot show.
  ChooseFormat(TfrmSavePanorama::sfCubeFaces);
  form->ButtonPreviewClick(form->ButtonPreview);
}

TEST_F(SavePanoramaTest, AStrayRectangleOrSizeStaysInsideThePanorama) {
  // The rectangle reaches past every side and the sizes given disagree with
  // the buffer's own: the buffer's size wins and the crop is cut to it.
  RgbBuffer pano = Panorama(50, 30);
  input = BytesOf(pano);
  form->Execute(new StandardORStitchingProject(), std::move(pano), 60, 40, 360, 180, 0, -3, -3, 80, 80);
  EXPECT_EQ(form->CurrentWidth(), 50);
  EXPECT_EQ(form->CurrentHeight(), 30);
  EXPECT_EQ(Before(), input);
  Click(form->ButtonBack);
  EXPECT_EQ(BytesOf(back.panorama), input);
  EXPECT_EQ(back.panorama.Width(), 50);
}

// Each format's save dialog lists the files of its kind, capital extensions
// too, under the text the window gives it.
TEST_F(SavePanoramaTest, EveryFormatsDialogListsItsKindOfFile) {
  rtest::TempFolder folder;
  vcltest::WriteSampleFiles(folder.path());
  Open(new StandardORStitchingProject(), 90, 40, {7, 5, 70, 33});
  ASSERT_EQ(form->ComboBoxFormat->Items()->Count(), 4);
  for (int format = 0; format < 4; ++format) {
    ChooseFormat(format);
    vcltest::ExpectEveryFilterListsWhatItNames(*form->SavePanoramaDialog, folder.path(),
                                               "format " + IntToStr(format));
  }
}

// Save clicked while the window still prepares its pictures: the hourglass
// shows that it is busy, and the click is kept; the save dialog opens once
// the stages are done, with the name the user typed last time.
TEST_F(SavePanoramaTest, SaveClickedWhileTheWindowPreparesIsKeptUntilItIsReady) {
  Open(new StandardORStitchingProject(), 200, 100, {0, 0, 199, 99});
  Save(PathOf("first.jpg"));
  ASSERT_EQ(back.count, 1);
  form->Execute(back.project, std::move(back.panorama), 200, 100, 360, 180, 0, 0, 0, 199, 99);
  back.project = nullptr;
  ASSERT_TRUE(ShowAndWait(form));
  struct Seen {
    bool ran = false, busy = false;
    TCursor cursor = crDefault;
  } seen;
  Later([&] {
    seen.ran = true;
    seen.busy = form->Busy();
    seen.cursor = Screen->Cursor();
    form->ButtonNextClick(form->ButtonNext);
  });
  String offered;
  ExpectSaveDialog(PathOf("second.jpg"), [&](TOpenDialog& d) { offered = d.FileName(); });
  Slide(form->TrackBarSaturation, 60);
  ASSERT_TRUE(seen.ran);
  EXPECT_TRUE(seen.busy);
  EXPECT_EQ(seen.cursor, crHourGlass);
  for (int i = 0; i < 100 && back.count < 2; ++i) Pump(10);
  EXPECT_EQ(PendingScripts(), 0) << "the dialog opened";
  EXPECT_EQ(ExtractFileName(offered), "first.jpg");
  EXPECT_TRUE(std::filesystem::exists(PathOf("second.jpg")));
  EXPECT_EQ(back.count, 2);
}

// Choosing PSD: while the document is made, the window is painted anew
// (no ghost of the closed list) and no size of the format left is shown.
TEST_F(SavePanoramaTest, WhileTheLayeredDocumentIsMadeTheOldFormatsSizeIsGone) {
  auto row = PlacedRow(Folder(), 3);
  Open(row.release(), 160, 48, {0, 0, 159, 47});
  ASSERT_FALSE(form->LabelCompressedImageSizeValue->Caption().empty());
  struct Seen {
    bool ran = false;
    int saversMade = -1;
    String status, size;
  } seen;
  Later([&] {
    seen.ran = true;
    seen.saversMade = form->PSDSaversMade();
    seen.status = form->LabelStatus->Caption();
    seen.size = form->LabelCompressedImageSizeValue->Caption();
    Screenshot(form, "creating_psd");
  });
  ChooseFormat(TfrmSavePanorama::sfPSD);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.saversMade, 0) << "seen before the document is made";
  EXPECT_EQ(seen.status, "Creating PSD...");
  EXPECT_EQ(seen.size, "");
  EXPECT_EQ(form->PSDSaversMade(), 1);
  EXPECT_FALSE(form->LabelCompressedImageSizeValue->Caption().empty());
}

// The pointer rests on a button until its hint shows, then moves on to
// another part of the window: the button loses its hover frame, the "?" as
// well as the others.
TEST_F(SavePanoramaTest, AButtonLosesItsHoverFrameWhenThePointerMovesOnAfterItsHint) {
  Open(new StandardORStitchingProject(), 200, 100, {0, 0, 199, 99});
  for (TImageButtonRyn* button : {form->ButtonHelp, form->ButtonBack}) {
    SCOPED_TRACE(button->Name());
    // The last button's hint goes first: its window fading out while the
    // pointer comes to this button is another story.
    QToolTip::hideText();
    WaitUntil([] { return !QToolTip::isVisible(); }, 5000);
    Hover(button);
    EXPECT_EQ(button->GetState(), BSHighlight);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 5000)) << "the hint shows";
    Hover(form->LabelStatus);
    Pump(20);
    EXPECT_EQ(button->GetState(), BSNormal);
    Screenshot(form, "left_" + button->Name());
  }
}

// Memory that other programs took during the run: Continue in the crop window
// says so and leaves the panorama there, where the user can try again once
// memory is back.
TEST_F(SavePanoramaTest, MemoryTakenSinceTheRunKeepsThePanoramaInTheCropWindow) {
  RoomLeft room(kNoRoom);
  frmCrop->Execute(new StandardORStitchingProject(), Panorama(320, 160), 360, 180, 0, false, false);
  ASSERT_TRUE(ShowAndWait(frmCrop));
  const Bytes shown = BytesOf(frmCrop->Result());
  String message;
  AnswerMessageBox("ButtonOK", &message);
  Click(frmCrop->ButtonNext);
  EXPECT_EQ(message.substr(0, 51), "Not enough memory to open the save window: it takes");
  EXPECT_NE(message.find(" MB more, and the program can take 0 MB now."), String::npos) << message;
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_FALSE(form->Visible());
  EXPECT_NE(frmCrop->Project(), nullptr);
  EXPECT_EQ(BytesOf(frmCrop->Result()), shown);
  Screenshot(frmCrop, "memory-short-for-save-window");

  room.Set(kPlenty);
  Click(frmCrop->ButtonNext);
  ASSERT_TRUE(ShowAndWait(form));
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_EQ(Before(), CropOf(shown, 320, {0, 0, 319, 159}));
}

// A save or a format that would take more memory than is left says which
// step and format it was and what it would take; the window, its pictures
// and the file chosen stay as they were, and the same save goes through once
// memory is back.
TEST_F(SavePanoramaTest, MemoryShortForASaveOrAFormatKeepsTheWindowAndItsPictures) {
  auto row = PlacedRow(Folder(), 3);
  Open(row.release(), 160, 48, {4, 2, 151, 45});
  RoomLeft room(kPlenty);
  std::filesystem::create_directories(PathOf("out"));
  const struct {
    int format;
    const char* name;
    const char* file;
  } formats[] = {{TfrmSavePanorama::sfJPEG, "JPG", "pano.jpg"},
                 {TfrmSavePanorama::sfBMP, "BMP", "pano.bmp"},
                 {TfrmSavePanorama::sfCubeFaces, "6 cube faces (BMP)", "hall.bmp"},
                 {TfrmSavePanorama::sfPSD, "PSD", "pano.psd"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    room.Set(kPlenty);
    ChooseFormat(f.format);
    ASSERT_EQ(form->Format(), f.format);
    const Bytes before = Before(), after = After();
    room.Set(kNoRoom);
    String message;
    ExpectSaveDialog(PathOf(String("out/") + f.file));
    AnswerMessageBox("ButtonOK", &message);
    Click(form->ButtonNext);
    EXPECT_EQ(message.substr(0, 53 + std::strlen(f.name)),
              String("Not enough memory to save the panorama as ") + f.name + ": saving it") << message;
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(form->Format(), f.format);
    EXPECT_EQ(Before(), before);
    EXPECT_EQ(After(), after);
    EXPECT_EQ(form->LabelStatus->Caption(), "Done.");
    // No file, face or temporary file was written.
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("out")));
  }

  // Choosing a format whose pictures do not fit keeps the one shown.
  room.Set(kPlenty);
  ChooseFormat(TfrmSavePanorama::sfBMP);
  const Bytes before = Before();
  room.Set(kNoRoom);
  String message;
  AnswerMessageBox("ButtonOK", &message);
  ChooseFormat(TfrmSavePanorama::sfJPEG);
  EXPECT_EQ(message.substr(0, 45), "Not enough memory to show the panorama as JPG");
  EXPECT_EQ(form->Format(), TfrmSavePanorama::sfBMP);
  EXPECT_EQ(form->ComboBoxFormat->ItemIndex(), TfrmSavePanorama::sfBMP);
  EXPECT_FALSE(form->TrackBarJPEGQuality->Visible());
  EXPECT_EQ(Before(), before);
  EXPECT_EQ(After(), before) << "BMP shows the picture as it is saved";
  Screenshot(form, "memory-short-for-a-format");

  room.Set(kPlenty);
  Save(PathOf("out/pano.bmp"));
  EXPECT_EQ(back.count, 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf("out/pano.bmp")));
}
