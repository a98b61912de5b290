/*
 * A modal dialog that pastes a ceiling cap and a tripod cap into a stitched band, keeps its own
 * full-height copy of the panorama for that, and passes the capped band back to Execute's caller.
 * Both caps have the same set of controls, built by BuildCap. The shared handlers find their cap
 * through SideOf and reach its controls through Controls, with 0 for ceiling and 1 for tripod.
 * Picture, size, rotation and transparency changes flow through DrawThumbnail and DrawPreview into
 * the two image views. Ok and Preview check memory first, then blend the caps into full_, which
 * Preview restores afterwards and Ok cuts the result band from.
 */
#include "dlgCapsSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "StepMemory.h"
#include "TypedNumbers.h"
#include "core/project/MessageTexts.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "core/stitching/MemoryWatch.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmPreview.h"
#include "stitcherRyn.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TdlgCapsSelection* dlgCapsSelection = nullptr;

namespace {

// kResetEnabled colours the Reset caption while its cap has a picture. kThumbnailPanel is both the
// thumbnail frame's colour and the colour that keyed pixels are filled with in DrawThumbnail, so
// transparent parts blend into the frame.
constexpr TColor kResetEnabled = static_cast<TColor>(6697728);
constexpr TColor kThumbnailPanel = static_cast<TColor>(14011329);
// The preview image's size; its frame is 4 pixels larger, to leave a 2-pixel border on each side.
constexpr int kPreviewWidth = 250;
constexpr int kPreviewHeight = 125;

// A fixed, transparent, 16-pixel-high label in Arial; the negative font height sets the character
// height rather than the cell height.
TLabel* CaptionLabel(TComponent* owner, TWinControl* parent, const String& name, const String& text, int left, int top,
                     int width) {
  TLabel* label = MakeFixedLabel(owner, parent, name, left, top, width, 16);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-12);
  label->Font()->SetColor(skins::colour::kLabel);
  return label;
}

// Buttons are created 44 by 44 and then sized to their state picture by AutoSize.
TImageButtonRyn* PictureButton(TComponent* owner, TWinControl* parent, const String& name, const char* picture,
                               const String& hint, int left, int top) {
  auto* button = Make<TImageButtonRyn>(owner, parent, name, left, top, 44, 44);
  button->SetAutoSize(true);
  button->SetStateImage(skins::picture(picture).get());
  button->SetHint(hint);
  return button;
}

// Two decimals at most, cut toward zero, without trailing zeros.
String NumberText(double value) {
  const double cut = std::trunc(value * 100.0) / 100.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", cut);
  String s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The desktop's separator: a German one writes "45,00".
  if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
  return s == "-0" ? String("0") : s;
}

// Returns the text before the last '/'. A name without one gives an empty folder, and
// ButtonFileClick then leaves the dialog's initial folder alone next time.
String FolderOf(const String& file) {
  const auto slash = file.find_last_of('/');
  return slash == String::npos ? String() : file.substr(0, slash);
}

}  // namespace

// The window is 521 by 579, centred on the main form. The two cap rows start 170 pixels apart, at
// tops 8 and 178, and the preview row starts at 356, below them.
TdlgCapsSelection::TdlgCapsSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "dlgCapsSelection", "  Kelvora Stitcher", Bounds(0, 0, 521, 579), 0) {
  SetPosition(poMainFormCenter);
  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(
      "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image "
      "File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|GIF (*.gif)|*.gif");
  // The flag is added to the dialog's current options, so none of the other options are lost.
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() | ofFileMustExist);
  BuildCap(0, 8);
  BuildCap(1, 178);
  BuildPreviewAndButtons();
}

TdlgCapsSelection::~TdlgCapsSelection() = default;

// Builds one cap's controls at the vertical offset top, with names ending in "Ceiling" or
// "Tripod". The event handlers are the same for both sides, which is why they must find their side
// with SideOf.
void TdlgCapsSelection::BuildCap(int side, int top) {
  const bool ceiling = side == 0;
  const String which = ceiling ? "Ceiling" : "Tripod";
  TWinControl* c = Client();
  CaptionLabel(this, c, "Label" + which, ceiling ? "Ceiling cap" : "Tripod cap", 12, top, 200);

  auto* frame = Make<TPanel>(this, c, "PanelImage" + which, 12, top + 20, 100, 100);
  frame->SetBevelOuter(bvLowered);
  frame->SetColor(kThumbnailPanel);
  auto* thumbnail = Make<TImage>(this, frame, "Image" + which, 2, 2, 96, 96);
  thumbnail->SetCenter(true);

  auto* edit = Make<TEdit>(this, c, "Edit" + which, 124, top + 24, 320, 22);
  edit->OnExit = Method(this, &TdlgCapsSelection::EditFileExit);
  edit->OnKeyDown = Method(this, &TdlgCapsSelection::EditKeyDown);
  auto* file = PictureButton(this, c, "Button" + which + "File", "button/open-file",
                             ceiling ? "Select ceiling cap image" : "Select tripod cap image", 456, top + 12);
  file->OnClick = Method(this, &TdlgCapsSelection::ButtonFileClick);

  CaptionLabel(this, c, "Label" + which + "Degrees", "Size", 124, top + 58, 60);
  auto* size = Make<TTrackBar>(this, c, "TrackBar" + which + "Degrees", 184, top + 54, 200, 26);
  size->SetMin(30);
  // The size range is 30 to 89 for the ceiling and 30 to 90 for the tripod; ApplyNumberEdit clamps
  // typed values to whichever range the bar has.
  size->SetMax(ceiling ? 89 : 90);
  size->SetFrequency(5);
  auto* sizeEdit = Make<TEdit>(this, c, "Edit" + which + "Degrees", 392, top + 56, 52, 22);

  CaptionLabel(this, c, "Label" + which + "Rotation", "Position", 124, top + 92, 60);
  auto* rotation = Make<TTrackBar>(this, c, "TrackBar" + which + "Rotation", 184, top + 88, 200, 26);
  rotation->SetMin(-180);
  rotation->SetMax(180);
  rotation->SetFrequency(30);
  auto* rotationEdit = Make<TEdit>(this, c, "Edit" + which + "Rotation", 392, top + 90, 52, 22);
  // Both number edits share the exit and Enter handlers; ApplyNumberEdit decides from the sender
  // which bar it feeds.
  for (TEdit* e : {sizeEdit, rotationEdit}) {
    e->OnExit = Method(this, &TdlgCapsSelection::EditNumberExit);
    e->OnKeyDown = Method(this, &TdlgCapsSelection::EditKeyDown);
  }
  for (TTrackBar* t : {size, rotation}) t->OnChange = Method(this, &TdlgCapsSelection::TrackBarChange);

  auto* transparency = Make<TCheckBox>(this, c, "CheckBox" + which + "Transparency", 124, top + 124, 18, 18);
  // Transparency starts on, and OpenCap leaves it as it is.
  transparency->SetChecked(true);
  transparency->OnClick = Method(this, &TdlgCapsSelection::CheckBoxTransparencyClick);
  auto* transparencyLabel = CaptionLabel(this, c, "Label" + which + "Transparency", "Transparency", 146, top + 125, 100);
  transparencyLabel->OnClick = Method(this, &TdlgCapsSelection::LabelTransparencyClick);

  auto* reset = PictureButton(this, c, "ButtonReset" + which, "button/reset",
                              ceiling ? "Clear ceiling cap image" : "Clear tripod cap image", 456, top + 70);
  reset->OnClick = Method(this, &TdlgCapsSelection::ButtonResetClick);
  auto* resetLabel = CaptionLabel(this, c, "LabelReset" + which, "Reset", 450, top + 116, 56);
  resetLabel->SetAlignment(taCenter);
  // The caption under a button does what its button does.
  resetLabel->OnClick = Method(this, &TdlgCapsSelection::ButtonResetClick);

  // The comma operator chains the assignments into the named members, which Controls later reads
  // back for this side.
  if (ceiling) {
    EditCeiling = edit, ButtonCeilingFile = file, TrackBarCeilingDegrees = size, EditCeilingDegrees = sizeEdit;
    TrackBarCeilingRotation = rotation, EditCeilingRotation = rotationEdit;
    CheckBoxCeilingTransparency = transparency, LabelCeilingTransparency = transparencyLabel;
    ButtonResetCeiling = reset, LabelResetCeiling = resetLabel, ImageCeiling = thumbnail;
  } else {
    EditTripod = edit, ButtonTripodFile = file, TrackBarTripodDegrees = size, EditTripodDegrees = sizeEdit;
    TrackBarTripodRotation = rotation, EditTripodRotation = rotationEdit;
    CheckBoxTripodTransparency = transparency, LabelTripodTransparency = transparencyLabel;
    ButtonResetTripod = reset, LabelResetTripod = resetLabel, ImageTripod = thumbnail;
  }
}

void TdlgCapsSelection::BuildPreviewAndButtons() {
  TWinControl* c = Client();
  auto* frame = Make<TPanel>(this, c, "PanelPreview", 12, 356, kPreviewWidth + 4, kPreviewHeight + 4);
  frame->SetBevelOuter(bvLowered);
  frame->SetColor(clBlack);
  ImagePreview = Make<TImage>(this, frame, "ImagePreview", 2, 2, kPreviewWidth, kPreviewHeight);
  ImagePreview->SetCenter(true);
  ButtonPreview = PictureButton(this, c, "ButtonPreview", "button/preview", "Show panorama preview", 290, 396);
  ButtonPreview->OnClick = Method(this, &TdlgCapsSelection::ButtonPreviewClick);
  CaptionLabel(this, c, "LabelPreview", "Preview", 276, 442, 72)->SetAlignment(taCenter);

  ButtonOk = PictureButton(this, c, "ButtonOk", "button/ok", "Accept changes", 372, 396);
  ButtonOk->OnClick = Method(this, &TdlgCapsSelection::ButtonOkClick);
  CaptionLabel(this, c, "LabelOk", "Ok", 358, 442, 72)->SetAlignment(taCenter);
  ButtonCancel = PictureButton(this, c, "ButtonCancel", "button/cancel", "Discard changes", 444, 396);
  ButtonCancel->OnClick = Method(this, &TdlgCapsSelection::ButtonCancelClick);
  CaptionLabel(this, c, "LabelCancel", "Cancel", 430, 442, 72)->SetAlignment(taCenter);
  // The help button sits 40 pixels in from the client's bottom-right corner, measured when it is
  // built.
  ButtonHelp = Make<TImageButtonRyn>(this, c, "ButtonHelp", c->Width() - 40, c->Height() - 40, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TdlgCapsSelection::ButtonHelpClick);
}

// Any side other than 0 gets the tripod's controls.
TdlgCapsSelection::TCapControls TdlgCapsSelection::Controls(int side) const {
  if (side == 0)
    return {EditCeiling, ButtonCeilingFile, TrackBarCeilingDegrees, EditCeilingDegrees, TrackBarCeilingRotation,
            EditCeilingRotation, CheckBoxCeilingTransparency, LabelCeilingTransparency, ButtonResetCeiling,
            LabelResetCeiling, ImageCeiling};
  return {EditTripod, ButtonTripodFile, TrackBarTripodDegrees, EditTripodDegrees, TrackBarTripodRotation,
          EditTripodRotation, CheckBoxTripodTransparency, LabelTripodTransparency, ButtonResetTripod,
          LabelResetTripod, ImageTripod};
}

// Only the tripod's controls are compared, so any other sender, the ceiling's or an unrelated
// control, counts as side 0. The thumbnails are not listed because they have no handlers.
int TdlgCapsSelection::SideOf(TObject* control) const {
  const TCapControls t = Controls(1);
  for (TObject* o : std::initializer_list<TObject*>{t.edit, t.fileButton, t.size, t.sizeEdit, t.rotation,
                                                     t.rotationEdit, t.transparency, t.transparencyLabel, t.reset,
                                                     t.resetLabel})
    if (o == control) return 1;
  return 0;
}

bool TdlgCapsSelection::Execute(StitchingProject* project, unsigned char*& pixels, int& width, int& height,
                                double& horizontalFov, double& verticalFov, double& pitch) {
  // The order matters: the layout and full_ must exist before OpenCap draws thumbnails and
  // DrawPreview reads full_.
  project_ = project;
  horizontalFov_ = horizontalFov;
  layout_ = CapsLayoutFor(width, height, verticalFov, pitch);
  full_ = MakeFullPanorama(pixels, layout_);
  // While opening_ is set, TrackBarChange and DrawThumbnail skip the preview, so setting each
  // control does not redraw; one DrawPreview follows once both caps are in place.
  opening_ = true;
  OpenCap(0);
  OpenCap(1);
  opening_ = false;
  DrawPreview();
  // mrOk comes only from ButtonOkClick, after the number edits and the memory check have passed.
  const bool accepted = ShowModal() == mrOk;
  if (accepted) {
    bool pasted[2] = {false, false};
    // PasteCaps blends the caps into full_ in place. pasted starts all false because PasteCaps
    // only ever sets entries to true.
    const TCapsResultBand band = PasteCaps(nullptr, nullptr, nullptr, pasted);
    for (int side = 0; side < 2; ++side) {
      const TCapControls t = Controls(side);
      // Only a cap that is in the returned picture belongs to the project:
      // one the library could not render would come back with the next run.
      const bool has = pasted[side];
      // Without a project nothing is recorded, but the capped picture is still returned below.
      if (!project) break;
      if (side == 0) {
        if (has) project->SetCeilingCap(t.edit->Text(), t.size->Position(), t.rotation->Position());
        else project->ClearCeilingCap();
      } else {
        if (has) project->SetTripodCap(t.edit->Text(), t.size->Position(), t.rotation->Position());
        else project->ClearTripodCap();
      }
    }
    // Copies rows band.first up to band.end of full_. For example, with fullWidth 4000 a row is
    // 12000 bytes, and a band from 100 to 900 makes an 800-row, 9,600,000-byte buffer.
    const size_t rowBytes = static_cast<size_t>(layout_.fullWidth) * 3;
    auto* result = new unsigned char[rowBytes * (band.end - band.first)];
    std::memcpy(result, full_.get() + band.first * rowBytes, rowBytes * (band.end - band.first));
    // The caller's buffer is freed with delete[], so it must have been allocated with new[].
    delete[] pixels;
    pixels = result;
    width = layout_.fullWidth;
    height = band.end - band.first;
    verticalFov = band.verticalFov;
    pitch = band.pitch;
  }
  // Runs on both Ok and Cancel, so the dialog holds no panorama, cap picture or project between
  // runs.
  full_.reset();
  for (TCap& cap : caps_) cap = TCap();
  project_ = nullptr;
  return accepted;
}

// A cap defaults to size 30 and rotation 0. If the project has no cap, or its file no longer
// loads, the row is quietly shown empty with those defaults.
void TdlgCapsSelection::OpenCap(int side) {
  const TCapControls t = Controls(side);
  String file;
  double size = 30;
  double rotation = 0;
  const bool stored = project_ && (side == 0 ? project_->GetCeilingCap(file, &size, &rotation)
                                             : project_->GetTripodCap(file, &size, &rotation));
  // Cleared first so that a picture from the previous run cannot survive a failed or missing load.
  caps_[side] = TCap();
  if (!stored || !LoadCap(side, file)) {
    file.clear();
    size = 30;
    rotation = 0;
  }
  t.edit->SetText(file);
  // The shown name becomes the accepted one, so ApplyFileEdit reloads only after the user changes
  // the text.
  caps_[side].acceptedFile = file;
  // Stored values are truncated toward zero: a stored size of 45.7 puts the bar at 45.
  t.size->SetPosition(static_cast<int>(std::trunc(size)));
  t.rotation->SetPosition(static_cast<int>(std::trunc(rotation)));
  // The edits copy the bar's position rather than the stored number, so they show whatever
  // position the bar actually took.
  t.sizeEdit->SetText(IntToStr(t.size->Position()));
  t.rotationEdit->SetText(IntToStr(t.rotation->Position()));
  UpdateResetState(side);
  DrawThumbnail(side);
}

// caps_[side] is filled only on success; on any failure the previous picture stays, and reason,
// when given, receives the text explaining the failure.
bool TdlgCapsSelection::LoadCap(int side, const String& file, String* reason) {
  const auto refused = [reason](const String& why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  try {
    // Any exception from reading the file is caught below and turned into a refusal, so LoadCap
    // reports failure only through its result.
    std::unique_ptr<ImagePlayer_IPRyn> player = CreateImagePlayer(file);
    TBitmap* bitmap = player ? player->Bitmap() : nullptr;
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return refused(PictureFaultText(PictureFault::NotPicture));
    // A null result from the conversion is reported as a picture too large.
    std::unique_ptr<unsigned char[]> rgb(RGBFromBitmap(bitmap));
    if (!rgb) return refused(PictureFaultText(PictureFault::TooLarge));
    caps_[side].pixels = std::move(rgb);
    caps_[side].width = bitmap->Width();
    caps_[side].height = bitmap->Height();
    return true;
  } catch (const PlayerException& e) {
    return refused(e.Reason);
  } catch (const std::bad_alloc&) {
    return refused(PictureFaultText(PictureFault::TooLarge));
  } catch (...) {
    return refused(PictureFaultText(PictureFault::Unsupported));
  }
}

// Reset is enabled, and its caption coloured, exactly when the side has a picture.
void TdlgCapsSelection::UpdateResetState(int side) {
  const TCapControls t = Controls(side);
  const bool has = caps_[side].pixels != nullptr;
  t.reset->SetState(has ? BSNormal : BSDisabled);
  t.resetLabel->Font()->SetColor(has ? kResetEnabled : kDisabledCaption);
}

// Only the picture is dropped; callers update the edit and acceptedFile themselves.
void TdlgCapsSelection::ClearCap(int side) {
  caps_[side].pixels.reset();
  caps_[side].width = caps_[side].height = 0;
}

void TdlgCapsSelection::ButtonFileClick(TObject* Sender) {
  const int side = SideOf(Sender);
  // The folder setting is written back as soon as a file is picked, even if that file then fails
  // to load.
  const String folder = ReadSettingString(kStitcherSettingsKey, "CapsInitialDir", "");
  if (!folder.empty()) OpenPictureDialog->SetInitialDir(folder);
  if (!OpenPictureDialog->Execute()) return;
  const String file = OpenPictureDialog->FileName();
  WriteSettingString(kStitcherSettingsKey, "CapsInitialDir", FolderOf(file));
  Controls(side).edit->SetText(file);
  // A picked file goes through the same path as a typed name, including the refusal message and
  // the restored name.
  ApplyFileEdit(side);
}

void TdlgCapsSelection::EditFileExit(TObject* Sender) { ApplyFileEdit(SideOf(Sender)); }

// Nothing is reloaded unless the text differs from the accepted name, so repeated exits and Enter
// presses cost nothing. Clearing the text removes the cap. A refused name puts the old name back,
// and the old picture is still in place because LoadCap kept it.
void TdlgCapsSelection::ApplyFileEdit(int side) {
  const TCapControls t = Controls(side);
  TCap& cap = caps_[side];
  if (t.edit->Text() != cap.acceptedFile) {
    if (t.edit->Text().empty()) ClearCap(side);
    else if (String reason; !LoadCap(side, t.edit->Text(), &reason)) {
      // The old name comes back before the user is told why: the message
      // takes the focus, and the edit's exit must then find nothing new.
      const String refused = t.edit->Text();
      t.edit->SetText(cap.acceptedFile);
      frmMessageBox->ShowMessage(this, PictureLoadError(refused, reason));
    }
  }
  // After a refusal this stores the restored old name, so the accepted name is unchanged.
  cap.acceptedFile = t.edit->Text();
  UpdateResetState(side);
  DrawThumbnail(side);
}

// A sender matches at most one edit of one side; any key other than Enter is left to the edit.
void TdlgCapsSelection::EditKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  for (int side = 0; side < 2; ++side) {
    const TCapControls t = Controls(side);
    if (Sender == t.edit) ApplyFileEdit(side);
    else if (Sender == t.sizeEdit || Sender == t.rotationEdit) ApplyNumberEdit(static_cast<TEdit*>(Sender), true);
  }
}

// The picture, the text and the accepted name are cleared together, so a later exit from the edit
// sees no change.
void TdlgCapsSelection::ButtonResetClick(TObject* Sender) {
  const int side = SideOf(Sender);
  ClearCap(side);
  Controls(side).edit->SetText("");
  caps_[side].acceptedFile.clear();
  UpdateResetState(side);
  DrawThumbnail(side);
}

// Example: "95.5" typed into the ceiling size clamps to 89, which puts the bar at 89 and shows
// "89". "45.678" puts the bar at 45 and shows "45.67". "-200" in rotation becomes -180. Only the
// bar's integer reaches rendering and the project.
bool TdlgCapsSelection::ApplyNumberEdit(TEdit* edit, bool tell) {
  const TCapControls t = Controls(SideOf(edit));
  TTrackBar* bar = edit == t.sizeEdit ? t.size : t.rotation;
  const String typed = edit->Text();
  const std::optional<double> read = ReadTypedValue(typed);
  if (!read) {
    // The bar's value in its place would be a cap nobody chose: the text
    // stays for the user to mend.
    if (tell) TellNotANumber(this, edit == t.sizeEdit ? "size" : "position", typed);
    return false;
  }
  const double value = std::clamp(*read, static_cast<double>(bar->Min()), static_cast<double>(bar->Max()));
  const int position = static_cast<int>(std::trunc(value));
  // When the bar is already there and the text is already in its normal form, nothing is redrawn.
  if (position == bar->Position() && typed == NumberText(value)) return true;
  // Moving the bar raises TrackBarChange, which writes the integer into the edit; the next line
  // must come after it so the clamped value with its decimals is what stays shown.
  bar->SetPosition(position);
  edit->SetText(NumberText(value));
  DrawPreview();
  return true;
}

// Leaving the edit is no answer yet: the focus also leaves it when a message
// or the window's own closing takes it, so only Enter and Ok speak up.
void TdlgCapsSelection::EditNumberExit(TObject* Sender) { ApplyNumberEdit(static_cast<TEdit*>(Sender), false); }

// Mirrors the bar into its edit as a whole number and redraws the preview, except while OpenCap is
// setting up.
void TdlgCapsSelection::TrackBarChange(TObject* Sender) {
  const int side = SideOf(Sender);
  const TCapControls t = Controls(side);
  auto* bar = static_cast<TTrackBar*>(Sender);
  (bar == t.size ? t.sizeEdit : t.rotationEdit)->SetText(IntToStr(bar->Position()));
  if (!opening_) DrawPreview();
}

void TdlgCapsSelection::CheckBoxTransparencyClick(TObject* Sender) { DrawThumbnail(SideOf(Sender)); }

// Changing Checked from code raises the box's OnClick, so the thumbnail redraw follows just as for
// a click on the box.
void TdlgCapsSelection::LabelTransparencyClick(TObject* Sender) {
  TCheckBox* box = Controls(SideOf(Sender)).transparency;
  box->SetChecked(!box->Checked());
}

// Scales the picture to fit 96 by 96 with nearest-neighbour sampling, applies the colour key if
// transparency is on, shows the result, then refreshes the preview unless OpenCap is running.
void TdlgCapsSelection::DrawThumbnail(int side) {
  const TCapControls t = Controls(side);
  const TCap& cap = caps_[side];
  if (!cap.pixels) {
    t.thumbnail->Picture()->Assign(nullptr);
  } else {
    int w = 0;
    int h = 0;
    FitSizeInside(96, 96, cap.width, cap.height, w, h);
    std::unique_ptr<unsigned char[]> small(ResizeRGBNearest(cap.pixels.get(), cap.width, cap.height, w, h));
    if (t.transparency->Checked()) {
      // The key colour shows the panel through, as it will show the panorama.
      const TColor panel = kThumbnailPanel;
      // The key is the top-left pixel of the reduced picture; only pixels exactly equal to it are
      // replaced.
      const unsigned char key[3] = {small[0], small[1], small[2]};
      // The buffer is blue first, so the panel colour's parts go in blue, green, red order.
      const unsigned char fill[3] = {static_cast<unsigned char>(GetBValue(panel)),
                                     static_cast<unsigned char>(GetGValue(panel)),
                                     static_cast<unsigned char>(GetRValue(panel))};
      for (int i = 0; i < w * h; ++i)
        if (std::memcmp(small.get() + i * 3, key, 3) == 0) std::memcpy(small.get() + i * 3, fill, 3);
    }
    std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(small.get(), w, h));
    t.thumbnail->Picture()->Assign(bitmap.get());
  }
  if (!opening_) DrawPreview();
}

// The library is called twice: first with no buffers, only to learn the cap's size in cw and ch,
// and then again to fill buffers of that size, 3 bytes per pixel plus 1 weight byte. A cap taller
// than height is cut to height rows.
bool TdlgCapsSelection::RenderCap(int side, int width, int height, std::unique_ptr<unsigned char[]>& pixels,
                                  std::unique_ptr<unsigned char[]>& weights, int& rows) {
  const TCap& cap = caps_[side];
  if (!cap.pixels) return false;
  const TCapControls t = Controls(side);
  int cw = width;
  int ch = 0;
  if (!createCap_STCRyn(width, height, cap.pixels.get(), cap.width, cap.height, t.size->Position(),
                        t.rotation->Position(), side == 1, t.transparency->Checked(), nullptr, nullptr, &cw, &ch,
                        nullptr, nullptr, nullptr) ||
      cw <= 0 || ch <= 0)
    return false;
  pixels.reset(new unsigned char[static_cast<size_t>(cw) * ch * 3]);
  weights.reset(new unsigned char[static_cast<size_t>(cw) * ch]);
  if (!createCap_STCRyn(width, height, cap.pixels.get(), cap.width, cap.height, t.size->Position(),
                        t.rotation->Position(), side == 1, t.transparency->Checked(), pixels.get(), weights.get(),
                        &cw, &ch, nullptr, nullptr, nullptr))
    return false;
  rows = std::min(ch, height);
  return true;
}

// The ceiling is blended from row 0 and the tripod into the last rows. For example, with
// fullHeight 2000 and a 300-row tripod cap, the tripod starts at row 1700. When saved is given,
// the rows are copied before blending, so the caller can undo the paste.
TCapsResultBand TdlgCapsSelection::PasteCaps(std::unique_ptr<unsigned char[]>* saved, int* savedFirst, int* savedRows,
                                             bool* pastedOut) {
  const size_t rowBytes = static_cast<size_t>(layout_.fullWidth) * 3;
  bool own[2] = {false, false};
  // Without a caller's array, a local one keeps track of which caps pasted, for the band computed
  // below.
  bool* pasted = pastedOut ? pastedOut : own;
  for (int side = 0; side < 2; ++side) {
    std::unique_ptr<unsigned char[]> cap;
    std::unique_ptr<unsigned char[]> weights;
    int rows = 0;
    if (!RenderCap(side, layout_.fullWidth, layout_.fullHeight, cap, weights, rows)) continue;
    const int first = side == 0 ? 0 : layout_.fullHeight - rows;
    if (saved) {
      saved[side].reset(new unsigned char[rowBytes * rows]);
      std::memcpy(saved[side].get(), full_.get() + first * rowBytes, rowBytes * rows);
      savedFirst[side] = first;
      savedRows[side] = rows;
    }
    BlendCapRows(full_.get(), layout_.fullWidth, first, cap.get(), weights.get(), rows);
    pasted[side] = true;
  }
  return CapsResultBandFor(layout_, pasted[0], pasted[1]);
}

// Only asks the library for the cap's size. Example: a 4000 by 500 cap needs 8,000,000 bytes, 3 of
// colour and 1 of weight per pixel.
std::uint64_t TdlgCapsSelection::CapRenderBytes(int side) const {
  const TCap& cap = caps_[side];
  if (!cap.pixels) return 0;
  const TCapControls t = Controls(side);
  int cw = layout_.fullWidth;
  int ch = 0;
  if (!createCap_STCRyn(layout_.fullWidth, layout_.fullHeight, cap.pixels.get(), cap.width, cap.height,
                        t.size->Position(), t.rotation->Position(), side == 1, t.transparency->Checked(), nullptr,
                        nullptr, &cw, &ch, nullptr, nullptr, nullptr) ||
      cw <= 0 || ch <= 0)
    return 0;
  // The rendered cap and its blending weights.
  return static_cast<std::uint64_t>(cw) * static_cast<std::uint64_t>(ch) * 4;
}

// Returns false whether or not the message box exists to say so.
bool TdlgCapsSelection::StepFitsOrSay(int message, std::uint64_t needed) {
  if (StepFits(needed)) return true;
  if (frmMessageBox) frmMessageBox->ShowMessage(this, MemoryShortText(message, String(), needed));
  return false;
}

// The band shown depends on which caps have pictures, not on whether they render. The whole
// panorama is scaled to fullRows rows so that the band fills the h rows that fit. Example: 4000 by
// 2000 with the band from 500 to 1500; if the fit gives 250 by 62, fullRows is 124 and rows 31 to
// 93 are shown.
void TdlgCapsSelection::DrawPreview() {
  if (!full_) return;
  const bool ceiling = caps_[0].pixels != nullptr;
  const bool tripod = caps_[1].pixels != nullptr;
  const TCapsResultBand shown = CapsResultBandFor(layout_, ceiling, tripod);
  const int b = shown.first;
  const int a = shown.end;
  // An empty band leaves the previous preview in place.
  if (a <= b) return;
  int w = 0;
  int h = 0;
  FitSizeInside(kPreviewWidth, kPreviewHeight, layout_.fullWidth, a - b, w, h);
  // At least one row, so that scaling and rendering always get a non-zero height.
  const int fullRows = std::max(1, static_cast<int>(static_cast<long long>(h) * layout_.fullHeight / (a - b)));
  std::unique_ptr<unsigned char[]> small(ResizeRGBNearest(full_.get(), layout_.fullWidth, layout_.fullHeight, w, fullRows));
  for (int side = 0; side < 2; ++side) {
    std::unique_ptr<unsigned char[]> cap;
    std::unique_ptr<unsigned char[]> weights;
    int rows = 0;
    // Caps are rendered at preview size straight onto the reduced copy, so full_ itself is never
    // touched here.
    if (!RenderCap(side, w, fullRows, cap, weights, rows)) continue;
    BlendCapRows(small.get(), w, side == 0 ? 0 : fullRows - rows, cap.get(), weights.get(), rows);
  }
  const int first = static_cast<int>(static_cast<long long>(b) * fullRows / layout_.fullHeight);
  const int end = static_cast<int>(static_cast<long long>(a) * fullRows / layout_.fullHeight);
  if (end <= first) return;
  // Only the band's rows of the reduced copy become the bitmap.
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(small.get() + static_cast<size_t>(first) * w * 3, w, end - first));
  ImagePreview->Picture()->Assign(bitmap.get());
}

void TdlgCapsSelection::ButtonPreviewClick(TObject*) {
  if (!full_ || !frmPreview) return;
  // The rows the caps cover, kept to be put back, the larger cap as it is
  // rendered, and the viewer's copy of the band.
  const bool ceiling = caps_[0].pixels != nullptr, tripod = caps_[1].pixels != nullptr;
  const TCapsResultBand shown = CapsResultBandFor(layout_, ceiling, tripod);
  // With any cap present, the whole panorama is counted as an upper bound for the saved rows,
  // whose count is known only after rendering. Only the larger cap is counted because PasteCaps
  // frees each cap before rendering the next.
  const std::uint64_t covered =
      ceiling || tripod ? static_cast<std::uint64_t>(layout_.fullWidth) * 3 * std::max(layout_.fullHeight, 0) : 0;
  if (!StepFitsOrSay(50596, covered + std::max(CapRenderBytes(0), CapRenderBytes(1)) +
                                ViewerBytes(layout_.fullWidth, shown.end - shown.first)))
    return;
  std::unique_ptr<unsigned char[]> saved[2];
  int savedFirst[2] = {0, 0};
  int savedRows[2] = {0, 0};
  const TCapsResultBand band = PasteCaps(saved, savedFirst, savedRows);
  const size_t rowBytes = static_cast<size_t>(layout_.fullWidth) * 3;
  // The last argument is true without a project, or when the project is not a full 360.
  frmPreview->Execute(full_.get() + band.first * rowBytes, layout_.fullWidth, band.end - band.first,
                      static_cast<float>(horizontalFov_), static_cast<float>(band.verticalFov),
                      static_cast<float>(band.pitch), project_ ? !project_->IsFull360() : true);
  // The dialog keeps the panorama without caps: put back what they covered.
  for (int side = 0; side < 2; ++side) {
    // Each saved block goes back to the rows it came from, restoring the panorama without caps.
    if (saved[side]) std::memcpy(full_.get() + savedFirst[side] * rowBytes, saved[side].get(), rowBytes * savedRows[side]);
  }
}

// Values typed and not confirmed count; one that is no number stops here.
void TdlgCapsSelection::ButtonOkClick(TObject*) {
  // Each number edit is applied with a message; the first edit that holds no number returns here
  // and keeps the dialog open.
  for (int side = 0; side < 2; ++side) {
    const TCapControls t = Controls(side);
    for (TEdit* edit : {t.sizeEdit, t.rotationEdit})
      if (!ApplyNumberEdit(edit, true)) return;
  }
  // Ok renders the caps into the panorama and copies out the band they
  // leave: where that does not fit now the dialog stays open, and the user
  // may clear a cap, or close other programs and try again.
  if (full_) {
    const TCapsResultBand band = CapsResultBandFor(layout_, caps_[0].pixels != nullptr, caps_[1].pixels != nullptr);
    // Example: with fullWidth 4000 and an 800-row band, the band copy takes 9,600,000 bytes, plus
    // each cap's render bytes.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(layout_.fullWidth) * 3 * static_cast<std::uint64_t>(std::max(band.end - band.first, 0)) +
        CapRenderBytes(0) + CapRenderBytes(1);
    if (!StepFitsOrSay(50599, needed)) return;
  }
  // This ends ShowModal with mrOk, and Execute then pastes the caps and builds the result.
  SetModalResult(mrOk);
}
// On Cancel, Execute only frees the dialog's copies and returns false.
void TdlgCapsSelection::ButtonCancelClick(TObject*) { SetModalResult(mrCancel); }
void TdlgCapsSelection::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(2, 0);
}
