#include "frmResize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TypedNumbers.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "frmHelp.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "imagefiles/FileManager.h"
#include "memory_budget.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmResize* frmResize = nullptr;

namespace {

const char* const kPresetNames[4] = {"100%", "75%", "50%", "25%"};

// Pictures' worth of memory at each road's height (see RoadPictures), from
// the peak resident memory of whole roads at two sizes each, with a margin.
// A row of eight 60-degree shots a quarter apart peaked at 4.4 to 4.8
// pictures per picture of the row: the run's panorama and weights, then the
// crop window's and the save window's copies of a panorama about as large as
// the row; a longer lens with less overlap makes the panorama up to a sixth
// larger.
constexpr double kRowRoad = 5.5;
// One, two and three fisheyes peaked at 4.5, 7.0 and 10.9 pictures: a
// panorama of about one shot's resolution whatever their number, and each
// shot's layer of it.
constexpr double kFisheyeRoadBase = 1.6;
constexpr double kFisheyeRoad = 3.3;  // per shot
// Six cube faces at the longest lens the window takes peaked at 33.3: the
// panorama is four faces wide and two high, held as result, face layer and
// weights.
constexpr double kCubeRoad = 34.0;
// An annular shot whose ring fills a square picture, the largest panorama a
// picture of that size gives (0.7 pictures), peaked at 9.4 pictures at
// 1600 x 1600 and 7.0 at 3200 x 3200: a resident part that does not grow
// with the picture (about 24 MiB), and 6.2 pictures a picture beside it for
// the unwrap, the crop window's and the save window's copies.
constexpr double kAnnularRoad = 7.5;

TLabel* AddText(TComponent* owner, TWinControl* parent, const String& text, int left, int top, int width,
                int height = 18) {
  auto* label = MakeFixedLabel(owner, parent, "", left, top, width, height);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-13);
  label->Font()->SetColor(skins::colour::kLabel);
  return label;
}

}  // namespace

int ScaledSide(double side, double factor) { return static_cast<int>(side * factor + 0.5); }

namespace {

// ScaledSide for a factor typed by hand, whose sides need not fit an int: a
// side of at most 2^28 pixels times at most 999999 stays far inside 64 bits.
std::int64_t TypedSide(double side, double factor) { return static_cast<std::int64_t>(side * factor + 0.5); }

String SizeText(std::int64_t width, std::int64_t height) { return IntToStr(width) + " x " + IntToStr(height); }

// How many of its pictures' worth of memory (width x height x 3 bytes
// each) a road holds at its height, as measured over each kind's road from
// the load to the saved file; the panorama grows with the pictures. The
// load holds every picture and the last one's resizing beside it, and the
// source window its views.
double RoadPictures(const TLoadRoad& road) {
  const double n = std::max(road.count, 1);
  double most = n + 2;
  switch (road.kind) {
    case TRoadKind::Row:
      // The run's panorama with its weights beside the pictures the tuning
      // walks; the save window's picture, the rest outside its crop, and its
      // adjusted and shown copies.
      most = std::max(most, kRowRoad * n);
      break;
    case TRoadKind::Fisheyes:
      most = std::max(most, kFisheyeRoadBase + kFisheyeRoad * n);
      break;
    case TRoadKind::Cube:
      most = std::max(most, kCubeRoad);
      break;
    case TRoadKind::Annular:
      most = std::max(most, kAnnularRoad);
      break;
  }
  // The working copies stay as long as the project.
  if (road.copiesInMemory) most += n;
  return most;
}

// The largest side typed into the edit of `side` that gives a size the
// pictures load at, the other side following the picture's shape; 0 when
// none does.
std::int64_t LargestTypedSide(double side, double other, const TLoadRoad& road, std::uint64_t memoryLeft) {
  const auto loads = [&](std::int64_t typed) {
    return ResizeLoadable(typed, TypedSide(other, typed / side), road, memoryLeft);
  };
  // Start near the answer: the picture cap, or the pixels the memory holds
  // of the road, spread over the picture's shape, or what the edits hold of
  // either side.
  double pixels = static_cast<double>(MaxPicturePixels());
  if (memoryLeft < std::numeric_limits<std::uint64_t>::max()) {
    const double room = memoryLeft > kRoomForTheRun ? static_cast<double>(memoryLeft - kRoomForTheRun) : 0.0;
    pixels = std::min(pixels, room / (3.0 * RoadPictures(road)));
  }
  const double capped = side * std::sqrt(pixels / (side * other));
  auto typed = static_cast<std::int64_t>(std::min({capped, kLargestTypedSide * 1.0, kLargestTypedSide * side / other}));
  while (typed < kLargestTypedSide && loads(typed + 1)) ++typed;
  while (typed >= 1 && !loads(typed)) --typed;
  return typed;
}

// The recommended preset with its size, "50% (1200 x 900 pixels)", when the
// chosen factor lies above it; empty otherwise.
String RecommendedAbove(int width, int height, int recommended, double factor) {
  const double preset = kResizeFactors[recommended];
  // A size typed by hand that rounds to the recommended one is that size.
  if (ScaledSide(std::max(width, height), factor) <= ScaledSide(std::max(width, height), preset)) return String();
  return String(kPresetNames[recommended]) + " (" + IntToStr(ScaledSide(width, preset)) + " x " +
         IntToStr(ScaledSide(height, preset)) + " pixels)";
}

}  // namespace

String ResizeWarning(int width, int height, int recommended, double factor) {
  const String size = RecommendedAbove(width, height, recommended, factor);
  return size.empty() ? String() : LoadMessageText(50579, "$SIZE$", size);
}

bool ResizeLoadable(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kLargestTypedSide && height <= kLargestTypedSide &&
         PictureSizeAllowed(width, height);
}

TLoadRoad LoadRoadOf(const StitchingProject& project, int count) {
  TLoadRoad road;
  road.count = std::max(count, 1);
  switch (project.GetKind()) {
    case 1:
      road.kind = TRoadKind::Annular;
      break;
    case 3:
      road.kind = TRoadKind::Fisheyes;
      break;
    case 4:
      road.kind = TRoadKind::Cube;
      break;
    default:
      road.kind = TRoadKind::Row;
      break;
  }
  road.copiesInMemory = ryn::FolderHoldsFilesInMemory(SystemTempPath());
  return road;
}

std::uint64_t RoadBytes(const TLoadRoad& road, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  // Sides within the picture cap keep the product far inside 64 bits.
  const double picture = static_cast<double>(width) * static_cast<double>(height) * 3;
  return static_cast<std::uint64_t>(std::ceil(picture * RoadPictures(road)));
}

bool ResizeLoadable(std::int64_t width, std::int64_t height, const TLoadRoad& road, std::uint64_t memoryLeft) {
  if (!ResizeLoadable(width, height)) return false;
  return memoryLeft > kRoomForTheRun && RoadBytes(road, width, height) <= memoryLeft - kRoomForTheRun;
}

TSize LargestLoadableResize(int width, int height, const TLoadRoad& road, std::uint64_t memoryLeft) {
  if (width <= 0 || height <= 0) return {};
  // Typed into the width or into the height, the other side rounds its own
  // way: the larger of the two is the largest the window can give.
  const std::int64_t byWidth = LargestTypedSide(width, height, road, memoryLeft);
  const std::int64_t byHeight = LargestTypedSide(height, width, road, memoryLeft);
  const TSize widthTyped{static_cast<int>(byWidth), static_cast<int>(TypedSide(height, byWidth * 1.0 / width))};
  const TSize heightTyped{static_cast<int>(TypedSide(width, byHeight * 1.0 / height)), static_cast<int>(byHeight)};
  const auto pixels = [](TSize size) { return static_cast<std::int64_t>(size.cx) * size.cy; };
  return pixels(widthTyped) >= pixels(heightTyped) ? widthTyped : heightTyped;
}

String ResizeTooLargeText(std::int64_t width, std::int64_t height, TSize largest) {
  return LoadMessageText(50581, "$SIZE$", SizeText(width, height), "$LARGEST$", SizeText(largest.cx, largest.cy));
}

String ResizeRefusal(int pictureWidth, int pictureHeight, std::int64_t width, std::int64_t height,
                     const TLoadRoad& road, std::uint64_t memoryLeft) {
  if (ResizeLoadable(width, height, road, memoryLeft)) return String();
  const TSize largest = LargestLoadableResize(pictureWidth, pictureHeight, road, memoryLeft);
  // Not even a pixel's row fits: no size is worth naming.
  if (largest.cx <= 0 || largest.cy <= 0) return LoadMessageText(50582);
  // The memory binds when the size is within the picture cap, or when the
  // largest size within the cap is more than the memory holds.
  const TSize capped = LargestLoadableResize(pictureWidth, pictureHeight);
  if (ResizeLoadable(width, height) || !ResizeLoadable(capped.cx, capped.cy, road, memoryLeft))
    return LoadMessageText(50583, "$SIZE$", SizeText(width, height), "$LARGEST$", SizeText(largest.cx, largest.cy));
  return ResizeTooLargeText(width, height, largest);
}

int RecommendedResizePreset(int width, int height, int target) {
  const double longer = std::max(width, height);
  int best = 0;
  double bestDifference = std::fabs(target - longer);
  for (int preset = 1; preset < 4; ++preset) {
    const double difference = std::abs(ScaledSide(longer, kResizeFactors[preset]) - target);
    if (bestDifference >= difference) {
      best = preset;
      bestDifference = difference;
    }
  }
  return best;
}

TfrmResize::TfrmResize(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmResize", "  Kelvora Stitcher", Bounds(0, 0, 397, 417), 0) {
  SetPosition(poScreenCenter);
  BuildChoice();
  BuildButtons();
}

void TfrmResize::BuildChoice() {
  TPanel* c = Client();
  auto* intro = AddText(this, c, "Resizing the source images will improve speed on stitching process", 12, 6, 353, 38);
  intro->SetWordWrap(true);
  intro->Font()->SetStyle(fsBold);
  intro->Font()->SetColor(clWhite);
  // The picture's drawing fills the middle 80 of its 120 rows: 100 rows
  // leave room for the size warning under it.
  auto* picture = Make<TImage>(this, c, "ImageResize", 12, 46, 353, 100);
  picture->Picture()->Assign(skins::picture("illustration/resize").get());
  picture->SetCenter(true);
  LabelSizeWarning = AddText(this, c, "", 12, 148, 353, 38);
  LabelSizeWarning->SetName("LabelSizeWarning");
  LabelSizeWarning->SetWordWrap(true);
  LabelSizeWarning->Font()->SetColor(skins::colour::kAccent);
  LabelSizeWarning->SetVisible(false);

  AddText(this, c, "Resize to", 40, 194, 90);
  ComboBoxResize = Make<TComboBox>(this, c, "ComboBoxResize", 140, 190, 180, 24);
  ComboBoxResize->SetStyle(csDropDownList);
  ComboBoxResize->OnChange = Method(this, &TfrmResize::ComboBoxResizeChange);

  const struct {
    TEdit* TfrmResize::*edit;
    const char* name;
    const char* caption;
    void (TfrmResize::*exit)(TObject*);
  } sides[] = {{&TfrmResize::EditWidth, "EditWidth", "Width", &TfrmResize::EditWidthExit},
               {&TfrmResize::EditHeight, "EditHeight", "Height", &TfrmResize::EditHeightExit}};
  int top = 230;
  for (const auto& side : sides) {
    AddText(this, c, side.caption, 40, top + 4, 90);
    auto* edit = Make<TEdit>(this, c, side.name, 140, top, 80, 24);
    edit->SetMaxLength(6);
    edit->OnExit = Method(this, side.exit);
    edit->OnKeyDown = Method(this, &TfrmResize::EditKeyDown);
    this->*side.edit = edit;
    AddText(this, c, "pixels", 228, top + 4, 60);
    top += 34;
  }
}

void TfrmResize::BuildButtons() {
  const struct {
    TImageButtonRyn* TfrmResize::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    int left;
    void (TfrmResize::*click)(TObject*);
  } buttons[] = {
      {&TfrmResize::ButtonOk, "ButtonOk", "button/ok", "Ok", "Apply these resizing settings", 100,
       &TfrmResize::ButtonOkClick},
      {&TfrmResize::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", "Cancel stitching process", 210,
       &TfrmResize::ButtonCancelClick},
  };
  for (const auto& b : buttons) {
    auto* button = Make<TImageButtonRyn>(this, Client(), b.name, b.left, 300, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(b.picture).get());
    button->SetHint(b.hint);
    button->OnClick = Method(this, b.click);
    this->*b.button = button;
    auto* caption = AddText(this, Client(), b.caption, b.left - 20, 346, 84);
    caption->SetAlignment(taCenter);
  }
  ButtonHelp = Make<TImageButtonRyn>(this, Client(), "ButtonHelp", Client()->Width() - 40, 310, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmResize::ButtonHelpClick);
}

bool TfrmResize::Execute(const String& fileName, int target, int& width, int& height, bool searched,
                         const TLoadRoad& road) {
  try {
    auto player = CreateImagePlayer(fileName);
    width_ = player->Width();
    height_ = player->Height();
  } catch (const PlayerException& e) {
    frmMessageBox->ShowMessage(nullptr, PictureLoadError(fileName, e.Reason));
    return false;
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: said as such by whoever asked.
    throw;
  } catch (const std::exception&) {
    frmMessageBox->ShowMessage(nullptr, PictureLoadError(fileName, PictureFaultText(PictureFault::Unsupported)));
    return false;
  }
  const int best = RecommendedResizePreset(static_cast<int>(width_), static_cast<int>(height_), target);
  chosenAbove_.clear();
  recommended_ = best;
  searched_ = searched;
  road_ = road;
  memoryLeft_ = MemoryForPictures();
  TStringList* items = ComboBoxResize->Items();
  items->Clear();
  for (int preset = 0; preset < 4; ++preset)
    items->Add(preset == best ? String(kPresetNames[preset]) + " (" + LoadMessageText(50577) + ")" : kPresetNames[preset]);
  items->Add(LoadMessageText(50574));
  ComboBoxResize->SetItemIndex(best);
  ComboBoxResizeChange(ComboBoxResize);

  if (ShowModal() != mrOk) return false;
  width = ScaledSide(width_, factor_);
  height = ScaledSide(height_, factor_);
  if (searched_) chosenAbove_ = RecommendedAbove(static_cast<int>(width_), static_cast<int>(height_), recommended_, factor_);
  return true;
}

String TfrmResize::LargeSizeNote() const {
  return chosenAbove_.empty() ? String() : LoadMessageText(50580, "$SIZE$", chosenAbove_);
}

void TfrmResize::ShowFactor() {
  EditWidth->SetText(IntToStr(ScaledSide(width_, factor_)));
  EditHeight->SetText(IntToStr(ScaledSide(height_, factor_)));
  // Said before the run, not as a bare "no parameters" after it: the
  // automatic stages look at the pictures through a few hundred pixels,
  // which the recommended size suits.
  const String warning =
      searched_ ? ResizeWarning(static_cast<int>(width_), static_cast<int>(height_), recommended_, factor_) : String();
  LabelSizeWarning->SetCaption(warning);
  LabelSizeWarning->SetVisible(!warning.empty());
}

void TfrmResize::ComboBoxResizeChange(TObject*) {
  const int preset = ComboBoxResize->ItemIndex();
  if (preset < 0 || preset >= 4) return;
  factor_ = kResizeFactors[preset];
  ShowFactor();
}

bool TfrmResize::ApplyTypedSide(TEdit* edit, double side, bool tell) {
  const String typed = edit->Text();
  const std::optional<double> value = ReadTypedWholeValue(typed);
  if (!value) {
    // The factor's sides in its place would be a size nobody typed: the
    // text stays for the user to mend.
    if (tell) TellNotANumber(this, edit == EditWidth ? "width" : "height", typed);
    return false;
  }
  // A side below one pixel is no size at all, nor one that makes the other
  // side so (the loader would keep the pictures whole): the edits just show
  // the factor again.
  if (*value >= 1 && side > 0 && side * factor_ != *value) {
    const double factor = *value / side;
    const std::int64_t width = TypedSide(width_, factor);
    const std::int64_t height = TypedSide(height_, factor);
    if (width >= 1 && height >= 1) {
      const String refusal = ResizeRefusal(static_cast<int>(width_), static_cast<int>(height_), width, height,
                                           road_, memoryLeft_);
      if (!refusal.empty()) {
        // Said here, while the pictures are still chosen: the loader could
        // only blame the picture in hand, after minutes, and drop the choice.
        if (tell) frmMessageBox->ShowMessage(this, refusal);
        return false;
      }
      factor_ = factor;
      ComboBoxResize->SetItemIndex(kCustom);
    }
  }
  ShowFactor();
  return true;
}

// Leaving an edit is no answer yet: the focus also leaves it when a message
// or the window's own closing takes it, so only Enter and Ok speak up.
void TfrmResize::EditWidthExit(TObject*) { ApplyTypedSide(EditWidth, width_, false); }
void TfrmResize::EditHeightExit(TObject*) { ApplyTypedSide(EditHeight, height_, false); }

void TfrmResize::EditKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  if (Sender == EditWidth) ApplyTypedSide(EditWidth, width_, true);
  else ApplyTypedSide(EditHeight, height_, true);
}

bool TfrmResize::RefuseCurrentSize() {
  const String refusal = ResizeRefusal(static_cast<int>(width_), static_cast<int>(height_),
                                       TypedSide(width_, factor_), TypedSide(height_, factor_), road_, memoryLeft_);
  if (refusal.empty()) return false;
  frmMessageBox->ShowMessage(this, refusal);
  return true;
}

void TfrmResize::ButtonOkClick(TObject*) {
  // A value typed and not yet confirmed counts; one that is no number stops
  // here. Edits that show the factor's own size hold nothing typed: read
  // back, the height would nudge the factor to its own rounding, and the
  // width the user confirmed would come out a pixel off.
  const bool width = EditWidth->Text() != IntToStr(ScaledSide(width_, factor_));
  const bool height = EditHeight->Text() != IntToStr(ScaledSide(height_, factor_));
  if ((width || height) && !ApplyTypedSide(width ? EditWidth : EditHeight, width ? width_ : height_, true)) return;
  // A preset, too, may ask more of the memory than a large row can have.
  if (RefuseCurrentSize()) return;
  SetModalResult(mrOk);
}

void TfrmResize::ButtonCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfrmResize::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(25, 0); }
