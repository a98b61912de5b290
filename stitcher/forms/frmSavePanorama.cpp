/*
 * Shows the cropped part of a stitched panorama beside how it will look once saved, lets the user
 * set colour, sharpening, format and zoom, and writes it as JPEG, BMP, six cube faces or a layered
 * PSD document. Execute takes the project and the panorama and splits the panorama into the crop
 * shown and the rest kept aside; Back grows the two into the whole panorama again and hands it and
 * the project to BackRoute or the crop window. A change runs a chain of stages: AdjustStage fills
 * the adjusted picture from CurrentPixels, CompressStage makes the after picture and its file
 * size, ZoomStage makes reduced copies, and SizeStage and Draw paint the visible part of both
 * views. busy_ is set while a stage or save runs; clicks that arrive meanwhile are refused, except
 * Save, which is kept and replayed from SaveTimer once the stages finish. Execute, FormatStage and
 * the save check what they will take with StepFits before allocating, and on refusal tell the user
 * and keep the pictures shown before.
 */
#include "frmSavePanorama.h"

#include <algorithm>
#include <cstring>

#include "ShotViewsForm.h"
#include "StepMemory.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "core/psd/PsdSavers.h"
#include "core/stitching/MemoryWatch.h"
#include "frmCrop.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmPreview.h"
#include "frmStitchingSelection.h"
#include "imagefiles/AtomicFileWriter.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/SmartImage.h"
#include "stitcherRyn.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmSavePanorama* frmSavePanorama = nullptr;

namespace {

constexpr TColor kFormatColour = static_cast<TColor>(14471104);
constexpr int kBottomHeight = 84;
// Height of the slider panel at the foot of PanelBack; PanelImages starts that much shorter so the
// sliders show below it.
constexpr int kAdvancedHeight = 118;
// Width of the middle column of zoom buttons; PanelImagesResize shares the rest of the width
// between the two views.
constexpr int kCentreWidth = 72;
// The narrow width shows only Advanced; the wide one also uncovers Reset, placed at 75 inside the
// same panel.
constexpr int kAdvancedNarrow = 76;
constexpr int kAdvancedWide = 151;

// Three bytes per pixel, multiplied in size_t: a 40000 x 30000 picture gives 3,600,000,000, which
// an int could not hold.
std::size_t PictureBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// At least one byte, so a zero-sized picture still gives a non-null buffer, which is what the
// stages test before they run; a failed allocation throws bad_alloc, which the callers catch.
std::unique_ptr<unsigned char[]> NewPicture(int width, int height) {
  return std::unique_ptr<unsigned char[]>(new unsigned char[std::max<std::size_t>(PictureBytes(width, height), 1)]);
}

// A fixed label in 11-pixel Arial, white and transparent over the skinned panel; 16 pixels high
// unless told otherwise.
TLabel* WhiteLabel(TComponent* owner, TWinControl* parent, const String& name, const String& text, int left, int top,
                   int width, int height = 16) {
  auto* label = MakeFixedLabel(owner, parent, name, left, top, width, height);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-11);
  label->Font()->SetColor(clWhite);
  return label;
}

// The size serves as both width and height; the alignment decides which of the two counts.
TPanel* PlainPanel(TComponent* owner, TWinControl* parent, const String& name, TAlign align, int size,
                   TColor colour = skins::colour::kPanel) {
  auto* panel = Make<TPanel>(owner, parent, name, 0, 0, size, size);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(colour);
  panel->SetAlign(align);
  return panel;
}

// Set while a stage runs and cleared however it ends: a stage that throws
// must not leave the window refusing every click from then on.
class BusyWhile {
 public:
  explicit BusyWhile(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyWhile() { busy_ = false; }
  // Not copyable, so only one object ever clears the flag it set.
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  bool& busy_;
};

// Copies the after buffer's rows into a writer's bitmap, which pads them.
void FillRows(TBitmap& bitmap, const unsigned char* pixels, int width, int height) {
  // Row by row, because the bitmap's scan lines need not follow each other as the packed buffer's
  // do: a row of width 5 holds 15 bytes in the buffer.
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  const std::size_t row = PictureBytes(width, 1);
  for (int y = 0; y < height; ++y) std::memcpy(bitmap.ScanLine(y), pixels + row * y, row);
}

}  // namespace

// The bottom bar is built first so that PanelBack, aligned to the client area, fills what it
// leaves; BuildSliders needs PanelAdvancedBack, which BuildViews makes.
TfrmSavePanorama::TfrmSavePanorama(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmSavePanorama", "  Kelvora Stitcher", Bounds(0, 0, 800, 578),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TfrmSavePanorama::FormCloseQuery);
  OnHide = Method(this, &TfrmSavePanorama::FormHide);
  BuildBottom();
  BuildViews();
  BuildSliders();
  SavePanoramaDialog = new TSavePictureDialog(this);
  SavePanoramaDialog->SetName("SavePanoramaDialog");
  SavePanoramaDialog->SetTitle("Save Panorama");
  SavePanoramaDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofPathMustExist);
  // Off until ZoomStage turns it on for a save clicked while busy; the 1 ms interval lets it fire
  // as soon as the current handler returns.
  SaveTimer = new TTimer(this);
  SaveTimer->SetName("SaveTimer");
  SaveTimer->SetEnabled(false);
  SaveTimer->SetInterval(1);
  SaveTimer->OnTimer = Method(this, &TfrmSavePanorama::SaveTimerTimer);
}

// Deletes the project still held; Back and closing set project_ to null once they hand it on or
// delete it.
TfrmSavePanorama::~TfrmSavePanorama() { DeleteStitchingProject(project_); }

// ---- building ------------------------------------------------------------------

TImageButtonRyn* TfrmSavePanorama::MakeButton(TWinControl* parent, const char* name, const char* picture,
                                              const char* caption, const char* hint, int left, int top,
                                              void (TfrmSavePanorama::*click)(TObject*)) {
  // The 44-pixel button sits 16 pixels in, centred over its 76-pixel caption (16 + 44 + 16).
  auto* b = Make<TImageButtonRyn>(this, parent, name, left + 16, top, 44, 44);
  b->SetAutoSize(true);
  b->SetStateImage(skins::picture(picture).get());
  b->SetHint(hint);
  b->OnClick = Method(this, click);
  TLabel* label = MakeButtonCaption(this, parent, caption, left, top + 46, 76);
  // The caption's name is the button's without its first six letters: "ButtonPreview" gives
  // "LabelPreview", the name SetButton and the lookups below search for.
  label->SetName(String("Label") + (name + 6));
  return b;
}

// Greys or restores both the button and its caption, the caption found by the same naming rule
// MakeButton used.
void TfrmSavePanorama::SetButton(TImageButtonRyn* button, bool enabled) {
  button->SetState(enabled ? BSNormal : BSDisabled);
  if (auto* label = dynamic_cast<TLabel*>(FindComponent(String("Label") + button->Name().substr(6))))
    label->Font()->SetColor(enabled ? clWhite : kDisabledCaption);
}

void TfrmSavePanorama::BuildBottom() {
  PanelBottom = PlainPanel(this, Client(), "PanelBottom", alBottom, kBottomHeight);
  LabelOutputFormat = WhiteLabel(this, PanelBottom, "LabelOutputFormat", "Format ", 10, 12, 100);
  // Wide enough for "6 cube faces (BMP)" beside the drop-down arrow.
  ComboBoxFormat = Make<TComboBox>(this, PanelBottom, "ComboBoxFormat", 10, 32, 132, 22);
  // A drop-down list, so only the listed formats can be picked; ComboBoxFormatChange takes
  // ItemIndex directly as the format.
  ComboBoxFormat->SetStyle(csDropDownList);
  ComboBoxFormat->SetColor(kFormatColour);
  ComboBoxFormat->OnChange = Method(this, &TfrmSavePanorama::ComboBoxFormatChange);

  LabelQuality = WhiteLabel(this, PanelBottom, "LabelQuality", "Quality", 150, 8, 142);
  LabelQuality->SetAlignment(taCenter);
  TrackBarJPEGQuality = Make<TTrackBarMouse>(this, PanelBottom, "TrackBarJPEGQuality", 150, 26, 142, 28);
  // Quality runs from 50 to 100 and starts at 95; releasing the bar only reruns the compression,
  // not the colour stages.
  TrackBarJPEGQuality->SetMin(50);
  TrackBarJPEGQuality->SetMax(100);
  TrackBarJPEGQuality->SetPosition(95);
  TrackBarJPEGQuality->SetFrequency(25);
  TrackBarJPEGQuality->OnMouseUp = Method(this, &TfrmSavePanorama::TrackBarJPEGQualityMouseUp);
  TrackBarJPEGQuality->OnKeyUp = Method(this, &TfrmSavePanorama::TrackBarJPEGQualityKeyUp);
  LabelLow = WhiteLabel(this, PanelBottom, "LabelLow", "Low", 154, 56, 40);
  LabelHigh = WhiteLabel(this, PanelBottom, "LabelHigh", "High", 250, 56, 40);
  LabelHigh->SetAlignment(taRightJustify);

  ButtonPreview = MakeButton(PanelBottom, "ButtonPreview", "button/preview", "Preview", "Show panorama preview", 300,
                             8, &TfrmSavePanorama::ButtonPreviewClick);
  // Kept to grey or restore the caption along with the button.
  previewLabel_ = dynamic_cast<TLabel*>(FindComponent("LabelPreview"));

  // Reset lies past the narrow panel's edge until Advanced widens it.
  PanelButtonAdvanced = Make<TPanel>(this, PanelBottom, "PanelButtonAdvanced", 376, 0, kAdvancedNarrow, kBottomHeight);
  PanelButtonAdvanced->SetBevelOuter(bvNone);
  PanelButtonAdvanced->SetColor(skins::colour::kPanel);
  ButtonAdvanced = MakeButton(PanelButtonAdvanced, "ButtonAdvanced", "button/advanced", "Advanced",
                              "Show/Hide advanced settings", 0, 8, &TfrmSavePanorama::ButtonAdvancedClick);
  ButtonReset = MakeButton(PanelButtonAdvanced, "ButtonReset", "button/reset", "Reset", "Reset adjustments to default",
                           75, 8, &TfrmSavePanorama::ButtonResetClick);
  resetLabel_ = dynamic_cast<TLabel*>(FindComponent("LabelReset"));

  // Placed from the panel's width at build time, then anchored to the right edge so they follow it
  // when the window is resized.
  const int right = PanelBottom->Width();
  ButtonBack = MakeButton(PanelBottom, "ButtonBack", "button/back", "Back", "Go back", right - 270, 8,
                          &TfrmSavePanorama::ButtonBackClick);
  ButtonCancel = MakeButton(PanelBottom, "ButtonCancel", "button/cancel", "Cancel", "Cancel stitching", right - 200,
                            8, &TfrmSavePanorama::ButtonCancelClick);
  ButtonNext = MakeButton(PanelBottom, "ButtonNext", "button/save", "Save", "Save panorama", right - 130, 8,
                          &TfrmSavePanorama::ButtonNextClick);
  ButtonHelp = Make<TImageButtonRyn>(this, PanelBottom, "ButtonHelp", right - 44, 14, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmSavePanorama::ButtonHelpClick);
  for (const char* name : {"ButtonBack", "LabelBack", "ButtonCancel", "LabelCancel", "ButtonNext", "LabelNext",
                           "ButtonHelp"})
    if (auto* c = dynamic_cast<TControl*>(FindComponent(name))) c->SetAnchors(akTop | akRight);
}

void TfrmSavePanorama::BuildViews() {
  PanelBack = PlainPanel(this, Client(), "PanelBack", alClient, 100);
  // The slider panel takes the foot of PanelBack; PanelImages lies over the rest of it.
  PanelAdvancedBack = PlainPanel(this, PanelBack, "PanelAdvancedBack", alBottom, kAdvancedHeight);
  PanelAdvancedBack->OnResize = Method(this, &TfrmSavePanorama::PanelAdvancedBackResize);
  // Not aligned: turning the sliders off lets it grow over them.
  PanelImages = Make<TPanel>(this, PanelBack, "PanelImages", 0, 0, PanelBack->Width(),
                             PanelBack->Height() - kAdvancedHeight);
  PanelImages->SetBevelOuter(bvNone);
  PanelImages->SetColor(skins::colour::kPanel);
  PanelImages->SetAnchors(akLeft | akTop | akRight | akBottom);
  PanelImages->OnResize = Method(this, &TfrmSavePanorama::PanelImagesResize);
  // In front, so that when grown to the full height it hides the slider panel beneath.
  PanelImages->BringToFront();

  PanelLeft = Make<TPanel>(this, PanelImages, "PanelLeft", 0, 0, 100, 100);
  PanelCenter = Make<TPanel>(this, PanelImages, "PanelCenter", 100, 0, kCentreWidth, 100);
  PanelRight = Make<TPanel>(this, PanelImages, "PanelRight", 200, 0, 100, 100);
  for (TPanel* p : {PanelLeft, PanelCenter, PanelRight}) {
    p->SetBevelOuter(bvNone);
    p->SetColor(skins::colour::kPanel);
  }

  struct Side {
    TPanel* parent;
    const char* title;
    const char* titleText;
    const char* frame;
    const char* image;
    const char* size;
    const char* value;
  };
  const Side sides[2] = {
      {PanelLeft, "LabelOriginalImage", "Original Image", "PanelImageOriginal", "ImageOriginal",
       "LabelOriginalImageSize", "LabelOriginalImageSizeValue"},
      {PanelRight, "LabelCompressedImage", "Compressed Image", "PanelImageCompressed", "ImageCompressed",
       "LabelCompressedImageSize", "LabelCompressedImageSizeValue"},
  };
  // Both views are built the same way; only the right one also gets the status label.
  for (int i = 0; i < 2; ++i) {
    const Side& s = sides[i];
    s.parent->SetBorderWidth(6);
    auto* top = PlainPanel(this, s.parent, String(s.title) + "Panel", alTop, 20);
    auto* title = WhiteLabel(this, top, s.title, s.titleText, 0, 2, 200);
    title->Font()->SetStyle(fsBold);
    auto* bottom = PlainPanel(this, s.parent, String(s.size) + "Panel", alBottom, 22);
    auto* sizeLabel = WhiteLabel(this, bottom, s.size, "Size", 0, 4, 30);
    auto* value = WhiteLabel(this, bottom, s.value, "", 32, 4, 110);
    auto* frame = PlainPanel(this, s.parent, s.frame, alClient, 100, clBlack);
    auto* image = Make<TImage>(this, frame, s.image, 0, 0, 100, 100);
    image->SetAlign(alClient);
    image->SetCenter(true);
    // Both images take the same three handlers, so dragging either one pans both views together.
    image->OnMouseDown = Method(this, &TfrmSavePanorama::ImageOriginalMouseDown);
    image->OnMouseMove = Method(this, &TfrmSavePanorama::ImageOriginalMouseMove);
    image->OnMouseUp = Method(this, &TfrmSavePanorama::ImageOriginalMouseUp);
    if (i == 0) {
      LabelOriginalImage = title, LabelOriginalImageSize = sizeLabel, LabelOriginalImageSizeValue = value;
      PanelImageOriginal = frame, ImageOriginal = image;
    } else {
      LabelCompressedImage = title, LabelCompressedImageSize = sizeLabel, LabelCompressedImageSizeValue = value;
      PanelImageCompressed = frame, ImageCompressed = image;
      // Right-aligned in the right view's footer, where ShowStatus writes each stage's progress.
      LabelStatus = WhiteLabel(this, bottom, "LabelStatus", "Done.", 150, 4, 200);
      LabelStatus->SetAlignment(taRightJustify);
      LabelStatus->SetAlign(alRight);
      LabelStatus->SetLayout(tlCenter);
    }
  }

  struct Zoom {
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    void (TfrmSavePanorama::*click)(TObject*);
    TImageButtonRyn** button;
    TLabel** label;
  };
  const Zoom zooms[4] = {
      {"ButtonZoomIn", "button/zoom-in", "Zoom in", "Zoom in", &TfrmSavePanorama::ButtonZoomInClick, &ButtonZoomIn,
       &zoomInLabel_},
      {"ButtonZoomOut", "button/zoom-out", "Zoom out", "Zoom out", &TfrmSavePanorama::ButtonZoomOutClick,
       &ButtonZoomOut, &zoomOutLabel_},
      {"ButtonFit", "button/fit", "Fit", "Zoom to fit to window", &TfrmSavePanorama::ButtonFitClick, &ButtonFit,
       &fitLabel_},
      {"ButtonRealSize", "button/real-size", "Real size", "Zoom to real size", &TfrmSavePanorama::ButtonRealSizeClick,
       &ButtonRealSize, &realSizeLabel_},
  };
  // Stacked 68 pixels apart from 30 down; the left of (72 - 76) / 2 = -2 centres the 76-pixel
  // caption in the 72-pixel column.
  for (int i = 0; i < 4; ++i) {
    const Zoom& z = zooms[i];
    *z.button = MakeButton(PanelCenter, z.name, z.picture, z.caption, z.hint, (kCentreWidth - 76) / 2, 30 + i * 68,
                           z.click);
    *z.label = dynamic_cast<TLabel*>(FindComponent(String("Label") + (z.name + 6)));
  }
}

void TfrmSavePanorama::BuildSliders() {
  PanelAdvanced = PlainPanel(this, PanelAdvancedBack, "PanelAdvanced", alClient, 100);
  struct Group {
    const char* title;
    int left;
  };
  // Three groups 262 pixels apart, each with its bars in rows 24 pixels apart.
  const Group groups[3] = {{"Light Adjustments", 8}, {"Color Adjustments", 270}, {"Sharpening", 532}};
  for (const Group& g : groups) {
    auto* title = WhiteLabel(this, PanelAdvanced, "", g.title, g.left, 2, 200);
    title->Font()->SetStyle(fsBold);
  }
  struct Bar {
    const char* name;
    const char* caption;
    int group, row, position;
    TTrackBarMouse** bar;
  };
  // Colour bars start in the middle at 50 and sharpening ones at 0, the same positions
  // ButtonResetClick puts them back to.
  const Bar bars[9] = {
      {"TrackBarBrightness", "Brightness", 0, 0, 50, &TrackBarBrightness},
      {"TrackBarContrast", "Contrast", 0, 1, 50, &TrackBarContrast},
      {"TrackBarSaturation", "Saturation", 0, 2, 50, &TrackBarSaturation},
      {"TrackBarGamma", "Gamma", 0, 3, 50, &TrackBarGamma},
      {"TrackBarRed", "Red channel", 1, 0, 50, &TrackBarRed},
      {"TrackBarGreen", "Green channel", 1, 1, 50, &TrackBarGreen},
      {"TrackBarBlue", "Blue channel", 1, 2, 50, &TrackBarBlue},
      {"TrackBarAmount", "Amount", 2, 0, 0, &TrackBarAmount},
      {"TrackBarThreshold", "Threshold", 2, 1, 0, &TrackBarThreshold},
  };
  for (const Bar& b : bars) {
    const int left = groups[b.group].left;
    const int top = 20 + b.row * 24;
    // The caption's name drops the first eight letters: "TrackBarRed" gives "LabelRed".
    WhiteLabel(this, PanelAdvanced, String("Label") + (b.name + 8), b.caption, left + 8, top + 5, 84);
    auto* bar = Make<TTrackBarMouse>(this, PanelAdvanced, b.name, left + 92, top, 150, 24);
    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetFrequency(10);
    bar->SetPosition(b.position);
    // Every slider shares these two handlers, each of which reruns AdjustStage; the key handler
    // does so only for the arrow keys.
    bar->OnMouseUp = Method(this, &TfrmSavePanorama::TrackBarBrightnessMouseUp);
    bar->OnKeyUp = Method(this, &TfrmSavePanorama::TrackBarAmountKeyUp);
    *b.bar = bar;
  }
}

// ---- helpers -------------------------------------------------------------------

const unsigned char* TfrmSavePanorama::CurrentPixels() const {
  // The picture the adjustments start from: the PSD composite when PSD is chosen and its composite
  // exists, otherwise the crop.
  return format_ == sfPSD && psdComposite_ ? psdComposite_.get() : cropPicture_.Data();
}

// A snapshot of the nine slider positions, turned into adjustment values by ValuesOf.
SliderPositions TfrmSavePanorama::Sliders() const {
  SliderPositions p;
  p.contrast = TrackBarContrast->Position();
  p.brightness = TrackBarBrightness->Position();
  p.gamma = TrackBarGamma->Position();
  p.saturation = TrackBarSaturation->Position();
  p.red = TrackBarRed->Position();
  p.green = TrackBarGreen->Position();
  p.blue = TrackBarBlue->Position();
  p.amount = TrackBarAmount->Position();
  p.threshold = TrackBarThreshold->Position();
  return p;
}

void TfrmSavePanorama::ShowStatus(int message) {
  // Repainted at once, because the stages run without returning to the message loop in between.
  LabelStatus->SetCaption(LoadMessageText(message));
  LabelStatus->Repaint();
}

void TfrmSavePanorama::StoreBounds() {
  // Stores the window's bounds through the selection form, so the next wizard window opens where
  // this one was.
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TfrmSavePanorama::FreeViews() {
  // Only the reduced copies used when zoomed out; the full pictures stay.
  beforeCopy_.reset();
  afterCopy_.reset();
}

// Lets go of every picture the window holds and gives both images an empty bitmap; the project
// stays held.
void TfrmSavePanorama::FreePictures() {
  FreeViews();
  cropPicture_ = RgbBuffer();
  rest_ = PanoramaRest();
  psdComposite_.reset();
  adjusted_.reset();
  after_.reset();
  psdSaver_.reset();
  psdAdjusted_ = false;
  auto empty = std::make_unique<TBitmap>();
  ImageOriginal->Picture()->SetBitmap(empty.get());
  ImageCompressed->Picture()->SetBitmap(empty.get());
}

// ---- Execute -------------------------------------------------------------------

unsigned char* TfrmSavePanorama::After() const { return after_ ? after_.get() : adjusted_.get(); }

// Takes the project and the panorama; false, with the panorama left to the caller, when memory is
// short. On true the window owns both.
bool TfrmSavePanorama::Execute(StitchingProject* project, RgbBuffer&& panorama, int fullWidth, int fullHeight,
                               double hfov, double vfov, double pitch, int left, int top, int right, int bottom) {
  TBusyCursor hourglass;
  FreePictures();
  // Reset in case an earlier run ended without clearing it.
  busy_ = false;
  // The buffer knows its own size; a caller's figures that disagree with it
  // must not make the split read past its end.
  if (panorama && (panorama.Width() != fullWidth || panorama.Height() != fullHeight)) {
    fullWidth = panorama.Width();
    fullHeight = panorama.Height();
  }
  // The crop is clamped into a panorama of at least 1 x 1, so an empty panorama still gives a crop
  // to cut.
  const SaveCrop crop = ClampSaveCrop({left, top, right, bottom}, std::max(fullWidth, 1), std::max(fullHeight, 1));

  // Everything the window adds to the panorama is taken before the
  // panorama is touched: when memory is short, the caller keeps its
  // panorama and the user hears what the window would take.
  const std::uint64_t needed = SaveWindowBytes(std::max(fullWidth, 1), std::max(fullHeight, 1), crop);
  PanoramaRest rest;
  std::unique_ptr<unsigned char[]> adjusted;
  try {
    // A refusal is thrown as bad_alloc so one handler answers both it and a failing allocation.
    if (!StepFits(needed)) throw std::bad_alloc();
    // The pixels outside the crop, kept aside so Back can make the whole panorama again.
    rest.pixels.reset(new unsigned char[std::max<std::size_t>(RestBytes(std::max(fullWidth, 1), std::max(fullHeight, 1), crop), 1)]);
    adjusted = NewPicture(crop.Width(), crop.Height());
    after_ = NewPicture(crop.Width(), crop.Height());
    if (!panorama || fullWidth <= 0 || fullHeight <= 0) {
      panorama = RgbBuffer(std::max(fullWidth, 1), std::max(fullHeight, 1));
      fullWidth = panorama.Width();
      fullHeight = panorama.Height();
    }
  } catch (const std::bad_alloc&) {
    // after_ may already hold a picture when a later allocation failed; the local buffers free
    // themselves.
    after_.reset();
    // The message is owned by the crop window when it is still showing, since this window is not
    // shown yet.
    TForm* owner = frmCrop && frmCrop->Visible() ? static_cast<TForm*>(frmCrop) : nullptr;
    frmMessageBox->ShowMessage(owner, MemoryShortText(50586, String(), needed));
    return false;
  }

  // Taking a different project deletes the one held; taking the same one again must not delete it.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;
  fullWidth_ = fullWidth;
  fullHeight_ = fullHeight;
  hfov_ = hfov;
  vfov_ = vfov;
  pitch_ = pitch;
  crop_ = crop;
  cropWidth_ = crop_.Width();
  cropHeight_ = crop_.Height();
  // The panorama is moved in only here, after every allocation has succeeded: the crop becomes
  // cropPicture_ and the outside goes into rest.
  cropPicture_ = CutAtCrop(std::move(panorama), crop_, rest);
  rest_ = std::move(rest);
  cropAngles_ = AnglesOfCrop(fullWidth, fullHeight, hfov, vfov, pitch, crop_);

  // Level 0 shows the picture at real size; below 0 the views show reduced copies.
  zoomLevel_ = 0;
  currentWidth_ = cropWidth_;
  currentHeight_ = cropHeight_;
  adjusted_ = std::move(adjusted);
  viewWidth_ = currentWidth_;
  viewHeight_ = currentHeight_;

  // The window holds the project and the pictures now, and the crop window
  // lets go of them once this returns: what showing them throws is said
  // here, and the window stays with them.
  try {
    // Runs every stage once; an exception is reported and the window shown anyway, since it now
    // holds the pictures.
    ShowTaken();
  } catch (...) {
    busy_ = false;
    Application->HandleException(this);
    if (!Visible()) Show();
  }
  return true;
}

void TfrmSavePanorama::ShowTaken() {
  // The list is rebuilt each time, since whether PSD is offered depends on the project.
  ComboBoxFormat->Items()->Clear();
  ComboBoxFormat->Items()->Add("JPG");
  ComboBoxFormat->Items()->Add("BMP");
  ComboBoxFormat->Items()->Add(LoadMessageText(50532));
  const int kind = project_ ? project_->GetKind() : 0;
  const auto* fisheye = dynamic_cast<const FEStitchingProject*>(project_);
  // PSD is offered for projects of kind ProjectKindOR and for fisheye projects of two or more
  // shots.
  if (kind == ProjectKindOR || (fisheye && fisheye->GetShotCount() >= 2)) ComboBoxFormat->Items()->Add("PSD");
  // Every Execute starts at JPEG, the first item, whatever format was chosen last time.
  ComboBoxFormat->SetItemIndex(0);
  format_ = sfJPEG;
  ApplyFormatControls();

  // The uncompressed figure, with the same 40 added that CompressStage adds for a BMP.
  LabelOriginalImageSizeValue->SetCaption(SizeText(static_cast<std::int64_t>(PictureBytes(cropWidth_, cropHeight_)) + 40));
  if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
  Show();
  panX_ = 0;
  panY_ = 0;
  // Fills the adjusted, after and view pictures before the first draw; panX_ and panY_ start at 0
  // for it.
  AdjustStage();
  // Centred: the pan starts from the middle of the picture.
  Draw((PanelImageOriginal->Width() - cropWidth_) / 2, (PanelImageOriginal->Height() - cropHeight_) / 2);
}

// ---- format --------------------------------------------------------------------

void TfrmSavePanorama::ApplyFormatControls() {
  // Indexed by format_, so its order, JPEG, BMP, cube faces, PSD, must match the order of the
  // list's items; the cube faces share the BMP pattern.
  static const struct {
    int message;
    const char* patterns;
    const char* extension;
  } kFilters[4] = {{50540, " (*.jpg)|*.jpg", "jpg"},
                   {50541, " (*.bmp)|*.bmp", "bmp"},
                   {50543, " (*.bmp)|*.bmp", "bmp"},
                   {50542, " (*.psd)|*.psd", "psd"}};
  const bool jpeg = format_ == sfJPEG;
  // The quality bar and its labels show only for JPEG, the one format it affects.
  for (TControl* c : {static_cast<TControl*>(TrackBarJPEGQuality), static_cast<TControl*>(LabelQuality),
                      static_cast<TControl*>(LabelLow), static_cast<TControl*>(LabelHigh)})
    c->SetVisible(jpeg);
  // Preview takes only the single flat pictures, JPEG and BMP.
  SetButton(ButtonPreview, format_ == sfJPEG || format_ == sfBMP);
  SavePanoramaDialog->SetFilter(LoadMessageText(kFilters[format_].message) + kFilters[format_].patterns);
  SavePanoramaDialog->SetDefaultExt(kFilters[format_].extension);
}

void TfrmSavePanorama::ComboBoxFormatChange(TObject*) {
  // A change during a stage is undone, since the stage still works on the current format's
  // buffers.
  if (busy_) {
    ComboBoxFormat->SetItemIndex(format_);
    return;
  }
  const int previous = format_;
  // Clamped so any index outside the four formats still picks one that kFilters can be indexed by.
  format_ = std::clamp(ComboBoxFormat->ItemIndex(), 0, 3);
  if (!FormatStage()) {
    // Memory is short for the format: the window goes on showing the one it
    // showed.
    format_ = previous;
    ComboBoxFormat->SetItemIndex(format_);
    // FormatStage let the old pictures go before it was refused: they are made again and the
    // stages rerun.
    RestoreFormatPictures();
    return;
  }
  ApplyFormatControls();
  AdjustStage();
}

// A fresh document each time; psdAdjusted_ is cleared because no colour settings have gone into it
// yet. May give null, which callers test.
bool TfrmSavePanorama::MakePSDSaver() {
  psdSaver_ = CreatePSDSaver(project_);
  psdAdjusted_ = false;
  if (psdSaver_) ++psdSaversMade_;
  return psdSaver_ != nullptr;
}

String TfrmSavePanorama::FormatName(int format) const {
  // The list's text for the format, used in the memory messages; empty for an index the list
  // lacks.
  return format >= 0 && format < ComboBoxFormat->Items()->Count() ? ComboBoxFormat->Items()->Strings(format) : String();
}

bool TfrmSavePanorama::FormatStage() {
  // Busy for the whole change, so the clicks that ProcessMessages lets through below are refused.
  const BusyWhile busy(busy_);
  // The pictures of the format left go before those of the format taken are
  // made, and what the new ones take is counted against what the program may
  // take now, with what was let go.
  FreeViews();
  // Freed before the new ones are counted, so StepFits weighs the new format against memory that
  // now includes what was let go.
  adjusted_.reset();
  after_.reset();
  bool made = true;
  std::uint64_t needed = 0;
  try {
    // The composite is made once and kept while it fits, so a return to PSD need not build it
    // again.
    if (format_ == sfPSD && !psdComposite_) {
      // The document takes seconds: the old format's figure goes, and the
      // window is painted once more where the closed format list lay.
      TBusyCursor hourglass;
      LabelCompressedImageSizeValue->SetCaption("");
      ShowStatus(50533);
      // Lets the closed list and the status line repaint before the seconds the document takes.
      Application->ProcessMessages();
      Repaint();
      if (!psdSaver_) MakePSDSaver();
      if (psdSaver_) {
        const std::uint64_t composite = PictureBytesOf(psdSaver_->GetWidth(), psdSaver_->GetHeight());
        // The composite, made a layer at a time, then its adjusted picture.
        needed = composite + std::max(psdSaver_->StreamBytes(), composite);
        if (!StepFits(needed)) {
          MemoryRefusal(50585, FormatName(sfPSD), needed);
          made = false;
        } else {
          psdComposite_.reset(psdSaver_->GetCompositeRGB());
          psdWidth_ = psdSaver_->GetWidth();
          psdHeight_ = psdSaver_->GetHeight();
        }
      }
    }
    if (made) {
      const bool psd = format_ == sfPSD && psdComposite_;
      const int width = psd ? psdWidth_ : cropWidth_;
      const int height = psd ? psdHeight_ : cropHeight_;
      needed = PictureBytesOf(width, height);
      // JPEG also needs the after picture and the encoder's own buffer beside the adjusted one.
      if (format_ == sfJPEG) needed += PictureBytesOf(width, height) + JpegBytes(width, height);
      // Six cube faces are counted as half a picture more.
      if (format_ == sfCubeFaces) needed += PictureBytesOf(width, height) / 2;
      // The composite waits for a return to PSD only where it leaves room.
      const std::uint64_t composite = psdComposite_ ? PictureBytesOf(psdWidth_, psdHeight_) : 0;
      // Example: needed 300 MB with a 200 MB composite: it is dropped only if 300 MB does not fit
      // but 100 MB does.
      if (format_ != sfPSD && composite && !StepFits(needed) && StepFits(needed > composite ? needed - composite : 0))
        psdComposite_.reset();
      if (!StepFits(needed)) {
        MemoryRefusal(50585, FormatName(format_), needed);
        made = false;
      } else {
        // The size changes only with the pictures made: refused, the format
        // shown before comes back with its own size (RestoreFormatPictures).
        auto adjusted = NewPicture(width, height);
        // Only the JPEG compression's artefacts make the after picture
        // differ from the adjusted one: the other formats show that one.
        auto after = format_ == sfJPEG ? NewPicture(width, height) : nullptr;
        // The sizes change only once both pictures exist, so a refusal leaves the old figures for
        // RestoreFormatPictures.
        currentWidth_ = width;
        currentHeight_ = height;
        adjusted_ = std::move(adjusted);
        after_ = std::move(after);
      }
    }
  } catch (const std::bad_alloc&) {
    // Whatever was made before the failure goes, so the window never holds half a format.
    adjusted_.reset();
    after_.reset();
    MemoryRefusal(50585, FormatName(format_), needed);
    made = false;
  }
  if (!made) return false;
  // The view is reset to the full picture; AdjustStage and ZoomStage then size it for the zoom
  // level.
  viewWidth_ = currentWidth_;
  viewHeight_ = currentHeight_;
  LabelOriginalImageSizeValue->SetCaption(
      SizeText(static_cast<std::int64_t>(PictureBytes(currentWidth_, currentHeight_)) + 40));
  return true;
}

void TfrmSavePanorama::RestoreFormatPictures() {
  // The format shown before fitted with its pictures, which were let go only
  // for the one refused.
  try {
    // A failure here leaves the pictures empty, and the stages, which test for them, then do
    // nothing.
    adjusted_ = NewPicture(currentWidth_, currentHeight_);
    if (format_ == sfJPEG) after_ = NewPicture(currentWidth_, currentHeight_);
  } catch (const std::bad_alloc&) {
    adjusted_.reset();
    after_.reset();
  }
  AdjustStage();
}

void TfrmSavePanorama::MemoryRefusal(int message, const String& format, std::uint64_t needed) {
  ShowStatus(50539);
  // The status line is reset first, since the refusal stops the stage that set it.
  frmMessageBox->ShowMessage(this, MemoryShortText(message, format, needed));
}

// ---- the stages ----------------------------------------------------------------

void TfrmSavePanorama::AdjustStage() {
  // Nothing to do while a format's pictures are missing, such as after a refused change.
  if (!adjusted_ || !CurrentPixels()) return;
  {
    const BusyWhile busy(busy_);
    ShowStatus(50534);
    TBusyCursor hourglass;
    const AdjustmentValues v = ValuesOf(Sliders());
    // The colour settings write into adjusted_; sharpening then works on that buffer in place.
    AdjustColorsRGB(CurrentPixels(), currentWidth_, currentHeight_, v.contrast, v.brightness, v.gamma, v.saturation,
                    v.red, v.green, v.blue, adjusted_.get());
    ShowStatus(50535);
    SharpenRGB(adjusted_.get(), currentWidth_, currentHeight_, v.amount, v.threshold, adjusted_.get());
    // Reset is greyed while every slider sits at its starting position.
    const bool neutral = IsNeutral(Sliders());
    ButtonReset->SetState(neutral ? BSDisabled : BSNormal);
    resetLabel_->Font()->SetColor(neutral ? kDisabledCaption : clWhite);
    // Clicks let through here find the window busy: the hourglass says so.
    Application->ProcessMessages();
  }
  // Run after the busy scope closes: called inside, its own BusyWhile would clear busy_ while this
  // stage still ran.
  CompressStage();
}

void TfrmSavePanorama::CompressStage() {
  if (!adjusted_ || !After()) return;
  {
    const BusyWhile busy(busy_);
    TBusyCursor hourglass;
    // The after picture starts from the adjusted one, so each compression trial begins from the
    // current settings.
    if (after_) std::memcpy(after_.get(), adjusted_.get(), PictureBytes(currentWidth_, currentHeight_));
    // The BMP figure, also shown for JPEG if the encoder fails and the size stays at this.
    std::int64_t bytes = static_cast<std::int64_t>(PictureBytes(currentWidth_, currentHeight_)) + 40;
    switch (format_) {
      case sfJPEG: {
        ShowStatus(50537);
        TSmartJPG_SIRyn jpeg;
        jpeg.Quality = TrackBarJPEGQuality->Position();
        FillRows(jpeg, After(), currentWidth_, currentHeight_);
        try {
          // Compressed and decompressed again, so the after view shows the artefacts; the rows are
          // copied back only if the decoded size matches.
          jpeg.CompressToMemory();
          bytes = jpeg.CompressedSize();
          if (jpeg.DecompressFromMemory() && jpeg.Width() == currentWidth_ && jpeg.Height() == currentHeight_) {
            const std::size_t row = PictureBytes(currentWidth_, 1);
            for (int y = 0; y < currentHeight_; ++y) std::memcpy(After() + row * y, jpeg.ScanLine(y), row);
          }
        } catch (const std::bad_alloc&) {
          // Memory, not the encoder's limits: said as such.
          throw;
        } catch (const std::exception&) {
          // Too large for the encoder: the view shows the picture uncompressed
          // and the save reports the failure.
          bytes = 0;
        }
        break;
      }
      case sfBMP:
        break;
      case sfCubeFaces: {
        // A null buffer asks only for the side of a face.
        int side = 0;
        getCubicFace_STCRyn(After(), currentWidth_, currentHeight_, cropAngles_.hfov, cropAngles_.vfov,
                            cropAngles_.pitch, 0, nullptr, &side, 0, 0, 0);
        // Six faces of three bytes per pixel, plus 40 for each: a side of 1000 gives 18,000,240
        // bytes.
        bytes = 18 * static_cast<std::int64_t>(side) * side + 240;
        break;
      }
      case sfPSD:
        // -1 without a document, which leaves the previous size figure in place.
        bytes = psdSaver_ ? psdSaver_->GetFileSize() : -1;
        break;
    }
    if (bytes >= 0) LabelCompressedImageSizeValue->SetCaption(SizeText(bytes));
  }
  ZoomStage();
}

void TfrmSavePanorama::ZoomStage() {
  if (!After()) return;
  {
    const BusyWhile busy(busy_);
    ShowStatus(50538);
    TBusyCursor hourglass;
    FreeViews();
    // The view's size at the current zoom level; at level 0 it equals the picture's.
    viewWidth_ = ViewExtent(currentWidth_, zoomLevel_);
    viewHeight_ = ViewExtent(currentHeight_, zoomLevel_);
    const bool zoomed = zoomLevel_ < 0;
    // Reduced copies are made only when zoomed out; at level 0 Draw reads the full pictures
    // directly.
    if (zoomed && viewWidth_ > 0 && viewHeight_ > 0) {
      beforeCopy_.reset(ResizeRGBNearest(CurrentPixels(), currentWidth_, currentHeight_, viewWidth_, viewHeight_));
      afterCopy_.reset(ResizeRGBNearest(After(), currentWidth_, currentHeight_, viewWidth_, viewHeight_));
    }
    // Real size and zoom in are offered only while zoomed out, since level 0 is the largest.
    SetButton(ButtonRealSize, zoomed);
    SetButton(ButtonZoomIn, zoomed);
    // Zoom out and fit are offered only while the view is larger than the image box.
    const bool larger = ExceedsBox(viewWidth_, viewHeight_, ImageOriginal->Width(), ImageOriginal->Height());
    SetButton(ButtonZoomOut, larger);
    SetButton(ButtonFit, larger);
    Application->ProcessMessages();
    ShowStatus(50539);
  }
  SizeStage();
  // A save clicked while the stages ran starts from the timer, after this handler has returned.
  if (saveWaiting_) SaveTimer->SetEnabled(true);
}

// After the handler that ran the stages has returned, so that the save (and
// the crop window it may lead to) does not run inside it.
void TfrmSavePanorama::SaveTimerTimer(TObject*) {
  // Turned off first so it fires once; a window hidden meanwhile does not save.
  SaveTimer->SetEnabled(false);
  if (saveWaiting_ && Visible()) ButtonNextClick(ButtonNext);
  saveWaiting_ = false;
}

void TfrmSavePanorama::SizeStage() {
  // The bitmaps take the smaller of the view and the image box, never below zero.
  const int w = std::max(0, std::min(viewWidth_, ImageOriginal->Width()));
  const int h = std::max(0, std::min(viewHeight_, ImageOriginal->Height()));
  for (TImage* image : {ImageOriginal, ImageCompressed}) {
    TBitmap* bitmap = image->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(w, h);
  }
  // Redraws with the pan kept, which Draw keeps within the new size.
  Draw(0, 0);
}

void TfrmSavePanorama::Draw(int dx, int dy) {
  TBitmap* before = ImageOriginal->Picture()->Bitmap();
  const int w = before->Width();
  const int h = before->Height();
  // The pan is held as negated column and row counts of the view's top-left corner within the
  // picture.
  panX_ = PannedOffset(panX_, dx, w, viewWidth_);
  panY_ = PannedOffset(panY_, dy, h, viewHeight_);
  // Zoomed out, the reduced copies are read; otherwise the full pictures.
  const unsigned char* beforeView = zoomLevel_ < 0 ? beforeCopy_.get() : CurrentPixels();
  const unsigned char* afterView = zoomLevel_ < 0 ? afterCopy_.get() : After();
  // Copies only when the bitmap fits within the view, so every row read lies inside the picture.
  if (beforeView && afterView && w > 0 && h > 0 && w <= viewWidth_ && h <= viewHeight_) {
    const std::size_t viewRow = PictureBytes(viewWidth_, 1);
    // Example: panX_ of -700 skips 2100 bytes of each row.
    const std::size_t offset = PictureBytes(-panX_, 1);
    const std::size_t bytes = PictureBytes(w, 1);
    // A fresh bitmap each time, so the image takes the change in.
    TBitmap one(w, h, pf24bit), two(w, h, pf24bit);
    for (int r = 0; r < h; ++r) {
      // Row r of the bitmap comes from row r - panY_ of the view, from the skipped columns on.
      const std::size_t source = viewRow * static_cast<std::size_t>(r - panY_) + offset;
      std::memcpy(one.ScanLine(r), beforeView + source, bytes);
      std::memcpy(two.ScanLine(r), afterView + source, bytes);
    }
    // Both views get the same window, so they always show the same part of the picture.
    ImageOriginal->Picture()->SetBitmap(&one);
    ImageCompressed->Picture()->SetBitmap(&two);
  }
  ImageOriginal->Invalidate();
  ImageCompressed->Invalidate();
}

// ---- adjustments ---------------------------------------------------------------

void TfrmSavePanorama::TrackBarBrightnessMouseUp(TObject*, TMouseButton, TShiftState, int, int) { AdjustStage(); }

void TfrmSavePanorama::TrackBarAmountKeyUp(TObject*, WORD& Key, TShiftState) {
  // Only the arrow keys change a bar's position from the keyboard, so only they rerun the stages.
  if (Key == VK_LEFT || Key == VK_RIGHT) AdjustStage();
}

// Quality affects only the compression, so the colour stages are not rerun.
void TfrmSavePanorama::TrackBarJPEGQualityMouseUp(TObject*, TMouseButton, TShiftState, int, int) { CompressStage(); }

void TfrmSavePanorama::TrackBarJPEGQualityKeyUp(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_LEFT || Key == VK_RIGHT) CompressStage();
}

void TfrmSavePanorama::ButtonResetClick(TObject*) {
  // Back to the same starting positions BuildSliders gave them.
  for (TTrackBarMouse* bar :
       {TrackBarBrightness, TrackBarContrast, TrackBarSaturation, TrackBarGamma, TrackBarRed, TrackBarGreen, TrackBarBlue})
    bar->SetPosition(50);
  TrackBarAmount->SetPosition(0);
  TrackBarThreshold->SetPosition(0);
  AdjustStage();
}

void TfrmSavePanorama::ButtonAdvancedClick(TObject*) {
  // PanelImages is not aligned, so its height is set by hand: shorter to uncover the sliders, full
  // to cover them.
  advanced_ = !advanced_;
  if (advanced_) {
    PanelImages->SetHeight(PanelBack->Height() - PanelAdvancedBack->Height());
    PanelButtonAdvanced->SetWidth(kAdvancedWide);
  } else {
    PanelImages->SetHeight(PanelBack->Height());
    PanelButtonAdvanced->SetWidth(kAdvancedNarrow);
  }
  // The bars are repainted after the panels move, since they do not redraw with them.
  PanelAdvancedBackResize(PanelAdvancedBack);
}

void TfrmSavePanorama::PanelAdvancedBackResize(TObject*) {
  for (TTrackBarMouse* bar : {TrackBarBrightness, TrackBarContrast, TrackBarSaturation, TrackBarGamma, TrackBarRed,
                              TrackBarGreen, TrackBarBlue, TrackBarAmount, TrackBarThreshold, TrackBarJPEGQuality})
    if (bar) bar->Invalidate();
}

// ---- zoom and pan --------------------------------------------------------------

void TfrmSavePanorama::ButtonZoomInClick(TObject*) {
  // Level 0 is real size; zoom in stops there.
  if (busy_ || zoomLevel_ >= 0) return;
  ++zoomLevel_;
  ZoomStage();
}

void TfrmSavePanorama::ButtonZoomOutClick(TObject*) {
  // Zooms out only while the view is still larger than the image box.
  if (busy_ || !ExceedsBox(viewWidth_, viewHeight_, ImageOriginal->Width(), ImageOriginal->Height())) return;
  --zoomLevel_;
  ZoomStage();
}

void TfrmSavePanorama::ButtonFitClick(TObject*) {
  if (busy_) return;
  // The level whose view fits the box; nothing is redone if it is the current one.
  const int level = FitZoomLevel(currentWidth_, currentHeight_, ImageOriginal->Width(), ImageOriginal->Height());
  if (level == zoomLevel_) return;
  zoomLevel_ = level;
  ZoomStage();
}

void TfrmSavePanorama::ButtonRealSizeClick(TObject*) {
  if (busy_ || zoomLevel_ >= 0) return;
  zoomLevel_ = 0;
  ZoomStage();
}

void TfrmSavePanorama::ImageOriginalMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  // Only the left button drags; the point is kept so each move pans by its distance.
  dragging_ = true;
  lastMouse_ = {X, Y};
}

void TfrmSavePanorama::ImageOriginalMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!dragging_) return;
  const int dx = X - lastMouse_.X;
  const int dy = Y - lastMouse_.Y;
  lastMouse_ = {X, Y};
  // Each move pans by the distance since the last one, so the picture follows the mouse.
  Draw(dx, dy);
}

void TfrmSavePanorama::ImageOriginalMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft) dragging_ = false;
}

// Example: 800 wide gives a centre of (800 - 72) / 2 = 364, the left view 0 to 364, the buttons
// 364 to 436, the right view 436 to 800.
void TfrmSavePanorama::PanelImagesResize(TObject*) {
  const int w = PanelImages->Width();
  const int h = PanelImages->Height();
  const int centre = std::max(0, (w - kCentreWidth) / 2);
  PanelCenter->SetBounds(centre, 0, kCentreWidth, h);
  PanelLeft->SetBounds(0, 0, centre, h);
  PanelRight->SetBounds(centre + kCentreWidth, 0, std::max(0, w - centre - kCentreWidth), h);
  // Resized only once the after picture exists, which is absent before the first Execute.
  if (After()) SizeStage();
}

// ---- preview -------------------------------------------------------------------

void TfrmSavePanorama::ButtonPreviewClick(TObject*) {
  // Only JPEG and BMP, the flat pictures the viewer takes.
  if (busy_ || !After() || (format_ != sfJPEG && format_ != sfBMP)) return;
  // The viewer keeps a copy of its own: the adjusted buffer may go meanwhile,
  // unless it is the picture shown.
  FreeViews();
  // With after_ present, After() returns it, so adjusted_ can go to make room; otherwise adjusted_
  // is the picture shown.
  if (after_) adjusted_.reset();
  // Full 360 projects are shown without the flag passed for others.
  if (frmPreview)
    frmPreview->Execute(After(), currentWidth_, currentHeight_, static_cast<float>(cropAngles_.hfov),
                        static_cast<float>(cropAngles_.vfov), static_cast<float>(cropAngles_.pitch),
                        !(project_ && project_->IsFull360()));
  try {
    // The adjusted picture is made again and the stages rerun, refilling the views let go above.
    if (!adjusted_) adjusted_ = NewPicture(currentWidth_, currentHeight_);
  } catch (const std::bad_alloc&) {
    // What the viewer took is not yet given back: the views come back at
    // the next look at the pictures.
    MemoryRefusal(50585, FormatName(format_), PictureBytesOf(currentWidth_, currentHeight_));
    return;
  }
  AdjustStage();
}

// ---- saving --------------------------------------------------------------------

WriteFailure TfrmSavePanorama::SavePSD(const String& fileName) {
  // A document that took colour settings would take them twice: a fresh one
  // costs nothing until its layers are made.
  if (psdAdjusted_ || !psdSaver_) MakePSDSaver();
  // Without a document there is nothing to write: reported as an unwritable file.
  if (!psdSaver_) return WriteFailure::Unwritable;
  ShowStatus(50545);
  const SliderPositions positions = Sliders();
  // Neutral settings leave the layers untouched, and the document stays reusable.
  if (!IsNeutral(positions)) {
    const AdjustmentValues v = ValuesOf(positions);
    psdSaver_->AdjustColors(v.contrast, v.brightness, v.gamma, v.saturation, v.red, v.green, v.blue);
    psdAdjusted_ = true;
  }
  ShowStatus(50544);
  WriteFailure why = WriteFailure::None;
  // The writer's reason, or None when it succeeds.
  return psdSaver_->Save(fileName, &why) ? WriteFailure::None : why;
}

WriteFailure TfrmSavePanorama::SaveSmart(const String& fileName, bool jpeg) {
  std::unique_ptr<TSmartImage_SIRyn> image;
  try {
    if (jpeg) image = std::make_unique<TSmartJPG_SIRyn>();
    else image = std::make_unique<TSmartBMP_SIRyn>();
    // The crop's size, not currentWidth_: the flat formats are made from the crop, not the PSD
    // composite.
    FillRows(*image, After(), cropWidth_, cropHeight_);
    image->HorizontalFOV = static_cast<float>(cropAngles_.hfov);
    image->VerticalFOV = static_cast<float>(cropAngles_.vfov);
    image->Pitch = static_cast<float>(cropAngles_.pitch);
  } catch (const std::bad_alloc&) {
    // Memory is rethrown to ButtonNextClick, which reports it as such.
    throw;
  } catch (const std::exception&) {
    // Any other failure while filling the image is treated as a picture too large.
    return WriteFailure::PictureTooLarge;
  }
  if (jpeg) {
    ShowStatus(50537);
    auto* j = static_cast<TSmartJPG_SIRyn*>(image.get());
    j->Quality = TrackBarJPEGQuality->Position();
    try {
      j->CompressToMemory();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // The encoder refuses only what JPEG cannot hold.
      return WriteFailure::PictureTooLarge;
    }
  }
  ShowStatus(50544);
  try {
    // Writes the image, compressed or plain, to the chosen file.
    image->SaveToFile(fileName);
    return WriteFailure::None;
  } catch (const std::exception&) {
    // A writer that gives no reason is reported as an unwritable file.
    return image->SaveFailure() == WriteFailure::None ? WriteFailure::Unwritable : image->SaveFailure();
  }
}

// The face's name from messages 50546 to 50551, for index 0 to 5, with an underscore added.
String TfrmSavePanorama::CubeFaceName(int index) { return LoadMessageText(50546 + index) + "_"; }

bool TfrmSavePanorama::ReplaceCubeFaces(const String& fileName) {
  bool exists = false;
  // Asked once, if any of the six faces already exists.
  for (const String& face : SavedFiles(fileName)) exists = exists || FileExists(face);
  String quoted = "\"";
  quoted += ExtractFileName(fileName);
  quoted += '"';
  const String question = LoadMessageText(50562, "$FILE$", quoted);
  return !exists || frmMessageBox->Execute(this, question, MB_YESNO, false) == IDYES;
}

// failedFile is set only when a face fails, to that face's path.
WriteFailure TfrmSavePanorama::SaveCubeFaces(const String& fileName, String& failedFile) {
  int side = 0;
  getCubicFace_STCRyn(After(), cropWidth_, cropHeight_, cropAngles_.hfov, cropAngles_.vfov, cropAngles_.pitch,
                      0, nullptr, &side, 0, 0, 0);
  // No side means the picture cannot make a cube: reported as too large.
  if (side <= 0) return WriteFailure::PictureTooLarge;
  // Without angles the smart bitmap writes a plain BMP.
  TSmartBMP_SIRyn bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(side, side);
  // One buffer and one bitmap serve all six faces, each face written over the one before.
  std::unique_ptr<unsigned char[]> face = NewPicture(side, side);
  // The six faces are one cube: a viewer given some new faces and some old
  // ones shows a broken room, so either all six land or none does.
  AtomicFileSet faces;
  for (int index = 0; index < 6; ++index) {
    const String name = CubeFaceName(index);
    // A fresh copy of the side, since the call may write it.
    int faceSide = side;
    getCubicFace_STCRyn(After(), cropWidth_, cropHeight_, cropAngles_.hfov, cropAngles_.vfov, cropAngles_.pitch,
                        index, face.get(), &faceSide, 0, 0, 0);
    const std::size_t row = PictureBytes(side, 1);
    for (int y = 0; y < side; ++y) std::memcpy(bitmap.ScanLine(y), face.get() + row * y, row);
    // Example: face 0 shows 16%, face 2 50%, face 5 100%.
    LabelStatus->SetCaption(LoadMessageText(50552) + std::to_string((index * 100 + 100) / 6) + "%");
    LabelStatus->Repaint();
    AtomicFileWriter& file = faces.Add(CubeFaceFileName(fileName, name));
    // A face that cannot be opened, written or finished marks the set failed and ends the loop.
    if (!file.Open() || !bitmap.WriteTo(file) || !file.Finish()) {
      faces.Fail(file);
      break;
    }
  }
  // Commit replaces the six files only if every face was written.
  if (faces.FailedPath().empty() && faces.Commit()) return WriteFailure::None;
  failedFile = faces.FailedPath();
  return faces.Failure();
}

// Memory the save takes beyond the window's pictures, checked with StepFits just before it starts.
std::uint64_t TfrmSavePanorama::SaveBytes() const {
  switch (format_) {
    case sfJPEG: return JpegBytes(cropWidth_, cropHeight_);
    case sfBMP: return PictureBytesOf(cropWidth_, cropHeight_);
    case sfCubeFaces: {
      int side = 0;
      getCubicFace_STCRyn(After(), cropWidth_, cropHeight_, cropAngles_.hfov, cropAngles_.vfov, cropAngles_.pitch, 0,
                          nullptr, &side, 0, 0, 0);
      // The face buffer and the bitmap SaveCubeFaces makes, each side x side.
      return 2 * PictureBytesOf(side, side);
    }
    case sfPSD: return psdSaver_ ? psdSaver_->StreamBytes() : 0;
  }
  return 0;
}

std::vector<String> TfrmSavePanorama::SavedFiles(const String& fileName) const {
  // Every format but cube faces writes only the chosen file.
  if (format_ != sfCubeFaces) return {fileName};
  std::vector<String> faces;
  for (int index = 0; index < 6; ++index) faces.push_back(CubeFaceFileName(fileName, CubeFaceName(index)));
  return faces;
}

void TfrmSavePanorama::ButtonNextClick(TObject*) {
  // A click while the pictures are prepared is kept, not dropped: the save
  // starts as soon as the stages are done.
  if (busy_) {
    // Kept only if there is a picture to save; ZoomStage turns on the timer that replays it.
    saveWaiting_ = After() != nullptr;
    return;
  }
  saveWaiting_ = false;
  if (!After()) return;
  StoreBounds();
  const String folder = ReadSettingString(kStitcherSettingsKey, "PanoInitialDir", "");
  if (!folder.empty()) SavePanoramaDialog->SetInitialDir(folder);
  // The dialog's overwrite question is off for cube faces, whose chosen file is not written;
  // ReplaceCubeFaces asks about the faces.
  if (format_ == sfCubeFaces)
    SavePanoramaDialog->SetOptions(SavePanoramaDialog->Options() & ~ofOverwritePrompt);
  else
    SavePanoramaDialog->SetOptions(SavePanoramaDialog->Options() | ofOverwritePrompt);
  if (!SavePanoramaDialog->Execute()) return;
  const String fileName = SavePanoramaDialog->FileName();
  // The dialog asks about the file chosen, which the faces only take their
  // names from: the faces they would replace are asked about here.
  if (format_ == sfCubeFaces && !ReplaceCubeFaces(fileName)) return;
  // The folder is remembered once the user has agreed to the faces, before the read-only question.
  WriteSettingString(kStitcherSettingsKey, "PanoInitialDir", FolderOfFile(fileName));
  // A read-only file is the user's own mark: it is kept unless the user says
  // otherwise, for each one the save would replace.
  ReadOnlyReplaceConsent consent;
  // Asked for each read-only file among those the save would replace; one refusal stops the save.
  const bool agreed = consent.AskAbout(SavedFiles(fileName), [this](const std::string& path) {
    return frmMessageBox->Execute(this, LoadMessageText(50560, "$FILE$", "\"" + path + "\""), MB_YESNO, false) ==
           IDYES;
  });
  if (!agreed) return;

  WriteFailure failure = WriteFailure::None;
  // The file the message names: the one chosen, or the face that failed.
  String failedFile = fileName;
  // The layered document is written from its layers, not from the picture
  // the views show: that one goes while the layers are made, and comes back
  // if the window stays.
  const bool viewsLetGo = format_ == sfPSD;
  // The views and adjusted picture go for PSD, whose layers take memory instead.
  if (viewsLetGo) {
    FreeViews();
    adjusted_.reset();
  }
  // What the save takes beside the window's pictures, looked at just before
  // it starts: other programs may have taken memory since the window opened.
  const std::uint64_t needed = SaveBytes();
  if (!StepFits(needed)) {
    MemoryRefusal(50584, FormatName(format_), needed);
    // The pictures let go for the PSD save are made again, since the window stays.
    if (viewsLetGo) RestoreFormatPictures();
    return;
  }
  bool memoryRanOut = false;
  {
    TBusyCursor hourglass;
    // Set by hand for the save, so a click on Save meanwhile is kept and then dropped below.
    busy_ = true;
    try {
      // JPEG's after picture holds the decompressed trial: the save must write the uncompressed
      // adjusted picture.
      if (after_ && adjusted_) std::memcpy(after_.get(), adjusted_.get(), PictureBytes(currentWidth_, currentHeight_));
      switch (format_) {
        case sfPSD: failure = SavePSD(fileName); break;
        case sfBMP: failure = SaveSmart(fileName, false); break;
        case sfJPEG: failure = SaveSmart(fileName, true); break;
        case sfCubeFaces: failure = SaveCubeFaces(fileName, failedFile); break;
      }
    } catch (const std::bad_alloc&) {
      // Each writer replaces its file only once all of it is written: the
      // file chosen stays as it was, and so do the window's pictures.
      memoryRanOut = true;
    }
    // Cleared whatever the save did, since every exception inside was caught.
    busy_ = false;
    // A click on Save during this save is this save.
    saveWaiting_ = false;
  }
  ShowStatus(50539);
  if (memoryRanOut) {
    MemoryRefusal(50584, FormatName(format_), needed);
    // The after picture took the JPEG save's uncompressed copy: the views
    // show the trial again.
    if (viewsLetGo) RestoreFormatPictures();
    else CompressStage();
    return;
  }
  // The PSD's views return only when the window stays; on success it goes back and frees them.
  if (failure != WriteFailure::None && viewsLetGo) RestoreFormatPictures();
  if (failure != WriteFailure::None) {
    frmMessageBox->ShowMessage(this, LoadMessageText(50002, "$FILE$", "\"" + failedFile + "\"") + "\n" +
                                         LoadMessageText(50561, "$REASON$", WriteFailureText(failure)));
    return;
  }
  // A successful save returns to the crop window with the whole panorama.
  ButtonBackClick(ButtonNext);
}

// ---- leaving -------------------------------------------------------------------

void TfrmSavePanorama::ButtonBackClick(TObject*) {
  // Without the crop there is nothing to grow the panorama from.
  if (busy_ || !cropPicture_) return;
  // Reset from the crop, since PSD may have changed the current sizes.
  cropWidth_ = crop_.Width();
  cropHeight_ = crop_.Height();
  StoreBounds();
  // Only the crop and the rest make the panorama again: the other pictures
  // go first, and the panorama grows back out of the crop.
  FreeViews();
  psdComposite_.reset();
  psdSaver_.reset();
  adjusted_.reset();
  after_.reset();
  // Grown where it lies before it is handed on: refused, the crop stays the
  // window's, and the window can go back or save again.
  try {
    // GrowTo runs before the crop is handed on, so a failure leaves cropPicture_ intact.
    cropPicture_.GrowTo(fullWidth_, fullHeight_);
  } catch (...) {
    // The pictures let go for the panorama are made again for the format
    // shown, so that Save works as before.
    if (FormatStage()) AdjustStage();
    throw;
  }
  // The crop and the rest together give the whole panorama of fullWidth_ x fullHeight_.
  RgbBuffer whole = GrowAtCrop(std::move(cropPicture_), rest_, fullWidth_, fullHeight_, crop_);
  rest_ = PanoramaRest();
  StitchingProject* project = project_;
  // Nulled before it is handed on, so closing this window does not delete it.
  project_ = nullptr;
  // BackRoute first, else the crop window; with neither, the project is deleted here.
  if (BackRoute) BackRoute(project, std::move(whole), hfov_, vfov_, pitch_);
  else if (frmCrop) frmCrop->Execute(project, std::move(whole), hfov_, vfov_, pitch_, false, true);
  else DeleteStitchingProject(project);
  // Close goes through FormCloseQuery, which finds no project and asks nothing.
  Close();
}

void TfrmSavePanorama::ButtonCancelClick(TObject*) {
  if (busy_) return;
  StoreBounds();
  // Close goes through FormCloseQuery, which asks before the project is discarded.
  Close();
}

void TfrmSavePanorama::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(17, 0);
}

void TfrmSavePanorama::FormCloseQuery(TObject*, bool& CanClose) {
  // Hiding frees the buffers a running stage still works on.
  if (busy_) {
    // Closing during a stage would free the buffers it works on.
    CanClose = false;
    return;
  }
  StoreBounds();
  // Without a project, as after Back, the window closes without asking.
  if (!project_) return;
  // The project is discarded only on Yes; No keeps the window open.
  CanClose = frmMessageBox->Execute(this, LoadMessageText(50501), MB_YESNO, false) == IDYES;
  if (!CanClose) return;
  DeleteStitchingProject(project_);
  project_ = nullptr;
  if (frmStitchingSelection) {
    // Back to choosing the optics, with the project gone.
    frmStitchingSelection->ShowOpticsSelection();
  }
}

void TfrmSavePanorama::FormHide(TObject*) {
  // A waiting save is dropped, so a hidden window never saves from the timer.
  saveWaiting_ = false;
  SaveTimer->SetEnabled(false);
  FreePictures();
}
