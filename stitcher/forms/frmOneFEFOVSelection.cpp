/*
 * Lets the user pick a single fisheye shot's field of view by eye. Execute limits the bar to the
 * lens's range, copies the shot's RGB pixels, previews and then runs modally. Preview unwraps that
 * copy at the chosen value, shows the middle 180 degrees in a square, sets the bar and edit to
 * match and stores the value in the project. The previewing_ and applying_ flags keep the bar's
 * change event and the edit's handlers from starting a preview while one is running.
 */
#include "frmOneFEFOVSelection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ShotViewsForm.h"
#include "TypedNumbers.h"
#include "core/project/FEStitchingProject.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmHelp.h"
#include "imagefiles/ImageProcessing.h"
#include "stitcherRyn.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmOneFEFOVSelection* frmOneFEFOVSelection = nullptr;

namespace {

// Side of the square preview; the unwrapped strip is twice as wide, 300 x 150.
constexpr int kPreviewSize = 150;

TLabel* SmallCaption(TComponent* owner, TWinControl* parent, const String& text, int left, int top, int width) {
  TLabel* label = MakeFixedLabel(owner, parent, "", left, top, width, 16);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-12);
  label->Font()->SetColor(skins::colour::kLabel);
  return label;
}

TImageButtonRyn* PictureButton(TComponent* owner, TWinControl* parent, const String& name, const char* picture,
                               const String& hint, int left, int top) {
  auto* button = Make<TImageButtonRyn>(owner, parent, name, left, top, 44, 44);
  button->SetAutoSize(true);
  button->SetStateImage(skins::picture(picture).get());
  button->SetHint(hint);
  return button;
}

}  // namespace

FisheyeFovRange FisheyeFovRangeFor(bool converterLens) {
  // A converter lens narrows the allowed range from 150–200 to 170–185.
  return converterLens ? FisheyeFovRange{170, 185} : FisheyeFovRange{150, 200};
}

TfrmOneFEFOVSelection::TfrmOneFEFOVSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmOneFEFOVSelection", "  Kelvora Stitcher", Bounds(0, 0, 248, 374), 0) {
  SetPosition(poMainFormCenter);
  TPanel* c = Client();
  c->SetColor(skins::colour::kPanel);
  // Centres the 150-pixel column of controls in the client area.
  const int left = (c->Width() - kPreviewSize) / 2;
  SmallCaption(this, c, "Preview", left, 8, kPreviewSize);
  auto* frame = Make<TPanel>(this, c, "PanelPreview", left - 2, 26, kPreviewSize + 4, kPreviewSize + 4);
  frame->SetBevelOuter(bvNone);
  frame->SetColor(clBlack);
  Image = Make<TImage>(this, frame, "Image", 2, 2, kPreviewSize, kPreviewSize);
  SmallCaption(this, c, "Field of View", left, 190, kPreviewSize);
  TrackBarFOV = Make<TTrackBar>(this, c, "TrackBarFOV", left - 6, 208, kPreviewSize + 12, 28);
  // The bar starts at 150–200 with position 180, matching the edit's text; Execute narrows it to
  // the lens's range.
  TrackBarFOV->SetMin(150);
  TrackBarFOV->SetMax(200);
  TrackBarFOV->SetPageSize(2);
  TrackBarFOV->SetPosition(180);
  TrackBarFOV->SetTickStyle(tsNone);
  TrackBarFOV->OnChange = Method(this, &TfrmOneFEFOVSelection::TrackBarFOVChange);
  EditFOV = Make<TEdit>(this, c, "EditFOV", left, 242, 70, 22);
  EditFOV->SetText("180");
  EditFOV->OnExit = Method(this, &TfrmOneFEFOVSelection::EditFOVExit);
  EditFOV->OnKeyDown = Method(this, &TfrmOneFEFOVSelection::EditFOVKeyDown);
  SmallCaption(this, c, "degrees", left + 76, 245, 70);
  ButtonOK = PictureButton(this, c, "ButtonOK", "button/ok", "Ok", left, 272);
  ButtonOK->OnClick = Method(this, &TfrmOneFEFOVSelection::ButtonOKClick);
  ButtonCancel = PictureButton(this, c, "ButtonCancel", "button/cancel", "Cancel", left + 56, 272);
  ButtonCancel->OnClick = Method(this, &TfrmOneFEFOVSelection::ButtonCancelClick);
  ButtonHelp = Make<TImageButtonRyn>(this, c, "ButtonHelp", left + kPreviewSize - 32, 278, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmOneFEFOVSelection::ButtonHelpClick);
}

bool TfrmOneFEFOVSelection::Execute(StitchingProject* project) {
  project_ = dynamic_cast<FEStitchingProject*>(project);
  if (!project_) return false;
  {
    TBusyCursor busy;
    auto* one = dynamic_cast<OneFEStitchingProject*>(project_);
    // Only a one-shot project can use the converter range; any other fisheye project keeps the
    // wide one.
    converterLens_ = one && one->IsRaynox();
    range_ = FisheyeFovRangeFor(converterLens_);
    // Changing the limits can move the bar's position, so the clamped value is set before and
    // again after; e.g. 195 with range 170–185 becomes 185. previewing_ keeps these changes from
    // previewing before the pixels are copied.
    previewing_ = true;
    const int position = std::clamp(TrackBarFOV->Position(), static_cast<int>(range_.minimum),
                                    static_cast<int>(range_.maximum));
    TrackBarFOV->SetPosition(position);
    TrackBarFOV->SetMin(static_cast<int>(range_.minimum));
    TrackBarFOV->SetMax(static_cast<int>(range_.maximum));
    TrackBarFOV->SetPosition(position);
    previewing_ = false;
    width_ = project_->GetWidth();
    height_ = project_->GetHeight();
    // The buffer is freed with delete[] after its width*height*3 bytes are copied; a null buffer
    // leaves pixels_ empty and the preview black.
    std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(0, nullptr));
    if (pixels) pixels_.assign(pixels.get(), pixels.get() + static_cast<size_t>(width_) * height_ * 3);
    else pixels_.clear();
    Preview(TrackBarFOV->Position());
  }
  // Blocks until Ok or Cancel. Afterwards the copy and bitmap are freed, and project_ is cleared
  // so late edit or bar events do nothing.
  const TModalResult result = ShowModal();
  pixels_.clear();
  pixels_.shrink_to_fit();
  Image->Picture()->SetBitmap(nullptr);
  project_ = nullptr;
  return result == mrOk;
}

void TfrmOneFEFOVSelection::Preview(double value) {
  if (!project_) return;
  // A typed 210 with range 150–200 previews, shows and stores 200.
  value = std::clamp(value, range_.minimum, range_.maximum);
  previewing_ = true;
  double cx = 0, cy = 0, r = 0;
  project_->GetCircle(&cx, &cy, &r);
  int panoW = 2 * kPreviewSize, panoH = kPreviewSize;
  std::vector<unsigned char> pano(static_cast<size_t>(panoW) * panoH * 3, 0);
  // Without pixels or a positive radius the strip stays black, but the value is still shown and
  // stored.
  if (!pixels_.empty() && r > 0) {
    auto unwrap = converterLens_ ? &unwrapFER_STCRyn : &unwrapFE_STCRyn;
    unwrap(pixels_.data(), cx, cy, r, width_, height_, value, 0, 0, 0, pano.data(), &panoW, &panoH, nullptr, 0,
           nullptr, nullptr, nullptr);
  }
  // The front half: longitudes -90 to +90 degrees.
  const int left = panoW * 90 / 360, width = panoW * 180 / 360;
  // Square bitmap of panoH; the copied span is the smaller of the 180-degree width and panoH. For
  // 300 x 150, left is 75 and 150 pixels are copied per row.
  TBitmap bitmap(panoH, panoH, pf24bit);
  for (int y = 0; y < panoH; ++y) {
    unsigned char* row = bitmap.ScanLine(y);
    const unsigned char* from = &pano[(static_cast<size_t>(y) * panoW + left) * 3];
    std::copy(from, from + static_cast<size_t>(std::min(width, panoH)) * 3, row);
  }
  // previewing_ keeps the bar's change event from starting another preview as it follows the
  // clamped value.
  TrackBarFOV->SetPosition(static_cast<int>(value));
  shownText_ = LensText(value);
  EditFOV->SetText(shownText_);
  Image->Picture()->SetBitmap(&bitmap);
  Image->Invalidate();
  // Stored at once: Cancel leaves the last previewed value in the project.
  project_->SetFisheyeFOV(value);
  previewing_ = false;
}

void TfrmOneFEFOVSelection::TrackBarFOVChange(TObject*) {
  if (previewing_) return;
  Preview(TrackBarFOV->Position());
}

bool TfrmOneFEFOVSelection::ApplyTypedValue(bool tell) {
  // applying_ is already set while a not-a-number message holds the focus, so the exit event that
  // message causes returns here without acting.
  if (applying_ || !project_) return true;
  const String typed = EditFOV->Text();
  const std::optional<double> value = ReadTypedValue(typed);
  if (!value) {
    // The bar's value in its place would be a field of view nobody typed:
    // the text stays for the user to mend.
    applying_ = true;
    if (tell) TellNotANumber(this, "FOV", typed);
    applying_ = false;
    return false;
  }
  applying_ = true;
  Preview(*value);
  applying_ = false;
  return true;
}

// Leaving the edit is no answer yet: the focus also leaves it when a message
// or the window's own closing takes it, so only Enter and Ok speak up.
void TfrmOneFEFOVSelection::EditFOVExit(TObject*) { ApplyTypedValue(false); }

void TfrmOneFEFOVSelection::EditFOVKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) ApplyTypedValue(true);
}

// A value typed and not confirmed counts, as the one the preview shows would.
void TfrmOneFEFOVSelection::ButtonOKClick(TObject*) {
  // The edit is applied only when its text differs from what the last preview put there; an
  // unreadable value keeps the window open after telling the user.
  if (EditFOV->Text() != shownText_ && !ApplyTypedValue(true)) return;
  SetModalResult(mrOk);
}

void TfrmOneFEFOVSelection::ButtonCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfrmOneFEFOVSelection::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(8, 0); }
