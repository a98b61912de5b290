/*
 * Builds the image guide dialog and loads the picture that is traced over. The open dialog picks a
 * JPEG, and LoadImageFile decodes it to RGB, copies it into a 24-bit bitmap and keeps the bitmap
 * in Picture with its path in ImageFileName. The opacity slider turns its position into Fade
 * through FadeOf, and the show button toggles Shown. Once the dialog closes with Ok, callers read
 * Picture, ImageFileName, Fade and Shown.
 */
#include "forms/frmSketchImageGuide.h"

#include "forms/EditorLook.h"
#include "forms/SmallWindow.h"
#include "picture/PictureFiles.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmSketchImageGuide* frmSketchImageGuide = nullptr;

namespace {

// Each label is auto-sized and transparent, in Arial and in the window's label colour.
TLabel* NewLabel(TForm* owner, TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(owner, parent, name, left, top, 0, 0);
  l->SetAutoSize(true);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(look::kLabel);
  l->SetCaption(text);
  return l;
}

}  // namespace

TfrmSketchImageGuide::TfrmSketchImageGuide(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmSketchImageGuide", "Sketch image guide menu", Bounds(0, 0, 340, 230), 0) {
  SetPosition(poScreenCenter);
  Client()->SetColor(look::kWindow);
  ButtonLoadImage = AddTextButton(this, Client(), "ButtonLoadImage", "Load image", 16, 12, 120, "Load image from file");
  ButtonLoadImage->OnClick = Method(this, &TfrmSketchImageGuide::ButtonLoadImageClick);
  NewLabel(this, Client(), "LabelImage", "Image:", 150, 18);
  LabelImageName = NewLabel(this, Client(), "LabelImageName", "None", 196, 18);
  LabelImageName->SetHint("Filename of image in use");
  LabelImageName->SetShowHint(true);
  ButtonShowHideImage =
      AddTextButton(this, Client(), "ButtonShowHideImage", "Show image", 16, 52, 120, "Show/Hide image on canvas");
  ButtonShowHideImage->OnClick = Method(this, &TfrmSketchImageGuide::ButtonShowHideImageClick);
  NewLabel(this, Client(), "LabelOpacity", "Opacity", 16, 96);
  PanelSBar = Make<TPanel>(this, Client(), "PanelSBar", 80, 94, 200, 16);
  PanelSBar->SetBevelOuter(bvNone);
  PanelSBar->SetHint("Opacity of image");
  PanelSBar->SetShowHint(true);
  auto* track = Make<TImage>(this, PanelSBar, "ImageSBar", 0, 0, 200, 16);
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(true).get());
  auto* indicator = Make<TImageButtonRyn>(this, PanelSBar, "ImageButtonSBar", 0, 0, 16, 16);
  indicator->SetAutoSize(true);
  indicator->SetStateImage(SliderIndicatorStrip(16, 16).get());
  OpacitySlider = std::make_unique<uScrollBar>(PanelSBar, track, indicator);
  OpacitySlider->SetHorizontal(true);
  // Fade is set here to match the slider's starting position: FadeOf(0.5) = 0.9 − 0.4 × 0.5 = 0.7,
  // the field's default.
  OpacitySlider->SetPositionQuiet(0.5f);
  Fade = FadeOf(0.5f);
  // Position 0 gives fade 0.9 and position 1 gives 0.5, linear in between.
  OpacitySlider->OnChange = [this](float v) { Fade = FadeOf(v); };
  ButtonOk = AddTextButton(this, Client(), "ButtonOk", "Ok", 125, 136, 90, "Accept changes");
  ButtonOk->OnClick = Method(this, &TfrmSketchImageGuide::ButtonOkClick);
  // The button shows selected while Shown is nonzero, and Shown starts at 1.
  ButtonShowHideImage->SetState(Shown ? BSSelected : BSNormal);
  OpenPictureDialog = new TOpenDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetTitle("Select file for sketch background image");
  OpenPictureDialog->SetFilter("JPEG Image File (*.jpg, *.jpeg)|*.jpg;*.jpeg");
  OpenPictureDialog->SetOptions(ofFileMustExist);
  AfterConstruction();
}

TfrmSketchImageGuide::~TfrmSketchImageGuide() { OpacitySlider.reset(); }

bool TfrmSketchImageGuide::LoadImageFile(const String& name, ryn::imagefiles::PictureFault* why) {
  RgbPicture rgb;
  // On failure it returns before Picture and ImageFileName are touched, so the earlier picture and
  // name stay.
  if (!ReadJpegFile(name, rgb, why)) return false;
  auto bitmap = std::make_unique<TBitmap>(rgb.width, rgb.height, pf24bit);
  for (int y = 0; y < rgb.height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    // The source rows are packed at three bytes per pixel. The offset is computed in size_t so
    // large pictures don't overflow int: in a 30000 × 30000 picture the last row starts at 29999 ×
    // 30000 × 3 ≈ 2.7 billion bytes.
    const std::uint8_t* source = rgb.pixels.data() + static_cast<std::size_t>(y) * rgb.width * 3;
    for (int x = 0; x < rgb.width; ++x) {
      // Each pixel's first and third bytes change places, because a 24-bit bitmap stores blue
      // first.
      row[3 * x] = source[3 * x + 2];
      row[3 * x + 1] = source[3 * x + 1];
      row[3 * x + 2] = source[3 * x];
    }
  }
  Picture = std::move(bitmap);
  ImageFileName = name;
  // Only '/' counts as a separator, so a path with backslashes is shown whole.
  const auto slash = name.find_last_of('/');
  LabelImageName->SetCaption(slash == String::npos ? name : name.substr(slash + 1));
  return true;
}

void TfrmSketchImageGuide::ButtonLoadImageClick(TObject*) {
  if (!OpenPictureDialog->Execute()) return;
  const String name = OpenPictureDialog->FileName();
  ryn::imagefiles::PictureFault why = ryn::imagefiles::PictureFault::None;
  // A failed load names the decoder's reason and leaves the earlier picture in use.
  if (!LoadImageFile(name, &why)) Application->MessageBox(PictureReadError(name, why), "Sketch image guide menu", MB_OK);
}

void TfrmSketchImageGuide::ButtonShowHideImageClick(TObject*) {
  // Shown is kept at exactly 0 or 1.
  Shown = Shown ? 0 : 1;
  ButtonShowHideImage->SetState(Shown ? BSSelected : BSNormal);
}

void TfrmSketchImageGuide::ButtonOkClick(TObject*) { SetModalResult(mrOk); }
