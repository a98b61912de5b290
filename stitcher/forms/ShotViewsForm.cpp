/*
 * Implements a wizard window that shows a project's shots in one or more views, with tool buttons,
 * four colour sliders, and zoom and drag per view. The constructor builds the tools before the
 * views because BuildViews may reparent PanelTools, and its first resize pass updates those
 * buttons. Open gives the project to the form, which then holds it: the destructor and a confirmed
 * close delete it, while HandOver lets go of it without deleting it. RefreshView copies a shot's
 * pixels from the project into its TZoomView, and the sliders write colour parameters back and
 * refresh the current view.
 */
#include "ShotViewsForm.h"

#include "HoldingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmStitchingSelection.h"

using namespace ryn::stitcher;

using ryn::views::TZoomView;

// Pairs of description and patterns separated by |, the format the open dialog's filter takes.
const char* const kSourcePictureFilter =
    "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|JPEG Image File (*.jpg)|*.jpg|"
    "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|GIF (*.gif)|*.gif";

namespace {

// Height of the bottom tool strip in every look but the three-view one.
constexpr int kBottomHeight = 112;
// Horizontal slot per tool button: kButtonStep in the compact three-view look, kWideButtonStep
// otherwise.
constexpr int kButtonStep = 54;
constexpr int kWideButtonStep = 60;
constexpr int kMargin = 6;

}  // namespace

// Restores whatever cursor was showing when it was made, so nested busy cursors unwind in order.
TBusyCursor::TBusyCursor() : previous_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
TBusyCursor::~TBusyCursor() { Screen->SetCursor(previous_); }

TShotViewsForm::TShotViewsForm(TComponent* AOwner, const ShotViewsLook& look)
    : TSkinnedFormRyn(AOwner, look.name, "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TShotViewsForm::FormCloseQuery);
  PanelTop = Make<TPanel>(this, Client(), "PanelTop", 0, 0, Client()->Width(), 36);
  PanelTop->SetAlign(alTop);
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(skins::colour::kPanel);
  // Tools come before views: BuildViews reparents PanelTools in the three-view look and ends in a
  // resize pass that updates the tool buttons.
  BuildTools(look);
  BuildViews(look);
  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(kSourcePictureFilter);
  OpenPictureDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  // Anchored to PanelTop's right edge, so it follows the window's width.
  ButtonHelp = Make<TImageButtonRyn>(this, PanelTop, "ButtonHelp", PanelTop->Width() - 38, 2, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TShotViewsForm::ButtonHelpClick);
}

// HandOver and a confirmed close set project_ to null first, so here it is deleted only when still
// held.
TShotViewsForm::~TShotViewsForm() { DeleteStitchingProject(project_); }

void TShotViewsForm::BuildTools(const ShotViewsLook& look) {
  const bool compact = look.views == 3;
  // Three views leave the tools the bottom-right quarter; otherwise they
  // run along the bottom.
  PanelTools = new TPanel(this);
  PanelTools->SetName("PanelTools");
  PanelTools->SetBevelOuter(bvNone);
  PanelTools->SetColor(skins::colour::kPanel);

  // Each entry names the member to fill by pointer-to-member, so one loop can create, store and
  // caption every button.
  struct ToolButton {
    TImageButtonRyn* TShotViewsForm::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    void (TShotViewsForm::*click)(TObject*);
  };
  std::vector<ToolButton> tools = {
      {&TShotViewsForm::ButtonLoad, "ButtonLoad", "button/change-image", look.loadCaption, look.loadHint,
       &TShotViewsForm::ButtonLoadClick}};
  // Optional buttons are left out entirely, so the buttons after them close up to the left.
  if (look.rotateHint) tools.push_back({&TShotViewsForm::ButtonRotate, "ButtonRotate", "button/rotate", "Rotate",
                                        look.rotateHint, nullptr});
  tools.push_back({&TShotViewsForm::ButtonZoomIn, "ButtonZoomIn", "button/zoom-in", "Zoom in", "Zoom in",
                   &TShotViewsForm::ButtonZoomInClick});
  tools.push_back({&TShotViewsForm::ButtonZoomOut, "ButtonZoomOut", "button/zoom-out", "Zoom out", "Zoom out",
                   &TShotViewsForm::ButtonZoomOutClick});
  tools.push_back({&TShotViewsForm::ButtonReset, "ButtonReset", "button/reset", look.resetCaption,
                   "Reset color adjustments to default", &TShotViewsForm::ButtonResetClick});
  if (look.settings) tools.push_back({&TShotViewsForm::ButtonSettings, "ButtonSettings", "button/settings",
                                      "Settings", "Advanced settings", nullptr});
  if (look.invert) tools.push_back({&TShotViewsForm::ButtonInvertOrder, "ButtonInvertOrder", "button/change-sort",
                                    "Invert order", "Invert order", nullptr});

  const int step = compact ? kButtonStep : kWideButtonStep;
  const int column = compact ? 150 : 130;
  int x = kMargin;
  for (const auto& tool : tools) {
    // Each button is centred in its slot: with a step of 54 a 44-pixel button sits at x + 5.
    auto* button = Make<TImageButtonRyn>(this, PanelTools, tool.name, x + (step - 44) / 2, 6, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(tool.picture).get());
    button->SetHint(tool.hint);
    if (tool.click) button->OnClick = Method(this, tool.click);
    this->*tool.button = button;
    // The caption is recorded against its button so SetButton can grey both together.
    captions_.push_back({button, MakeButtonCaption(this, PanelTools, tool.caption, x - 8, 52, step + 16)});
    x += step;
  }

  const char* names[4] = {"Brightness", "Contrast", "Saturation", "Gamma"};
  const int sliderLeft = compact ? kMargin : x + 8;
  const int sliderTop = compact ? 76 : 4;
  for (int i = 0; i < 4; ++i) {
    // Two sliders per row: in the compact look column is 150, so Saturation, index 2, lands at
    // left 6 and top 76 + 50 = 126.
    const int left = sliderLeft + (i % 2) * column;
    const int top = sliderTop + (i / 2) * 50;
    auto* label = MakeButtonCaption(this, PanelTools, names[i], left, top, column - 10);
    label->SetAlignment(taLeftJustify);
    auto* slider = Make<TTrackBarMouse>(this, PanelTools, String("TrackBar") + names[i], left, top + 16, column - 10, 28);
    slider->SetMin(0);
    slider->SetMax(100);
    slider->SetPosition(50);
    slider->SetTickStyle(tsNone);
    // Mouse release and arrow-key release both go through SliderMouseUp, so a value is applied
    // once per drag or key press, not on every move.
    slider->OnMouseUp = Method(this, &TShotViewsForm::SliderMouseUp);
    slider->OnKeyUp = Method(this, &TShotViewsForm::SliderKeyUp);
    Sliders[i] = slider;
  }

  const int endLeft = compact ? kMargin + 80 : sliderLeft + 2 * column + 8;
  const int endTop = compact ? 182 : 6;
  // These two captions are not recorded in captions_, so SetButton never greys them.
  const struct {
    TImageButtonRyn* TShotViewsForm::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
  } ends[] = {{&TShotViewsForm::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", "Cancel stitching"},
              {&TShotViewsForm::ButtonNext, "ButtonNext", "button/next", "Continue", "Continue"}};
  for (int i = 0; i < 2; ++i) {
    const int left = endLeft + i * step;
    auto* button = Make<TImageButtonRyn>(this, PanelTools, ends[i].name, left + (step - 44) / 2, endTop, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(ends[i].picture).get());
    button->SetHint(ends[i].hint);
    this->*ends[i].button = button;
    MakeButtonCaption(this, PanelTools, ends[i].caption, left - 2, endTop + 46, step + 4);
  }
  ButtonCancel->OnClick = Method(this, &TShotViewsForm::ButtonCancelClick);
  ButtonNext->OnClick = [this](TObject* sender) { ButtonNextClick(sender); };

  // Compact: 7 x 54 + 12 = 390 pixels wide; otherwise the panel ends two steps past the end
  // buttons' start.
  const int toolsWidth = compact ? 7 * kButtonStep + 2 * kMargin : endLeft + 2 * step + kMargin;
  const int toolsHeight = compact ? 250 : kBottomHeight;
  PanelTools->SetBounds(0, 0, toolsWidth, toolsHeight);
  // Only the strip look gets a bottom panel; in the three-view look BuildViews parents the tools
  // in a quarter panel.
  if (!compact) {
    PanelBottom = Make<TPanel>(this, Client(), "PanelBottom", 0, 0, Client()->Width(), kBottomHeight);
    PanelBottom->SetAlign(alBottom);
    PanelBottom->SetBevelOuter(bvNone);
    PanelBottom->SetColor(skins::colour::kPanel);
    PanelBottom->OnResize = Method(this, &TShotViewsForm::PanelBottomResize);
    PanelTools->SetParent(PanelBottom);
  }
}

void TShotViewsForm::BuildViews(const ShotViewsLook& look) {
  PanelViews = Make<TPanel>(this, Client(), "PanelViews", 0, 0, Client()->Width(), Client()->Height());
  PanelViews->SetAlign(alClient);
  PanelViews->SetBevelOuter(bvNone);
  PanelViews->SetColor(clBlack);
  PanelViews->SetBorderWidth(look.views == 3 ? 0 : 4);
  for (int i = 0; i < look.views; ++i) {
    auto* border = Make<TPanel>(this, PanelViews, "PanelBorder" + IntToStr(i + 1), 0, 0, 100, 100);
    border->SetBevelOuter(bvNone);
    border->SetColor(clBlack);
    border->SetBorderWidth(3);
    // With two or three views the borders are placed by PanelViewsResize instead of by alignment.
    if (look.views == 1) border->SetAlign(alClient);
    // The border shows as a frame around a black view.
    auto* back = Make<TPanel>(this, border, "PanelView" + IntToStr(i + 1), 0, 0, 100, 100);
    back->SetAlign(alClient);
    back->SetBevelOuter(bvNone);
    back->SetColor(clBlack);
    auto* image = Make<TImage>(this, back, "ImageView" + IntToStr(i + 1), 0, 0, 100, 100);
    image->SetAlign(alClient);
    image->SetCenter(true);
    image->OnMouseDown = Method(this, &TShotViewsForm::ViewMouseDown);
    image->OnMouseMove = Method(this, &TShotViewsForm::ViewMouseMove);
    image->OnMouseUp = Method(this, &TShotViewsForm::ViewMouseUp);
    image->OnDblClick = Method(this, &TShotViewsForm::ViewDblClick);
    if (look.views == 3) {
      auto* number = MakeButtonCaption(this, back, IntToStr(i + 1), 6, 4, 20);
      number->SetAlignment(taLeftJustify);
      number->Font()->SetHeight(-16);
      number->Font()->SetStyle(fsBold);
      number->BringToFront();
    }
    Borders.push_back(border);
    Images.push_back(image);
    // Borders, Images and views_ grow together, so index i names the same shot in all three.
    views_.push_back(std::make_unique<TZoomView>(image));
  }
  if (look.views == 2) {
    PanelSeparator = Make<TPanel>(this, PanelViews, "PanelSeparator", 0, 0, 6, 100);
    PanelSeparator->SetBevelOuter(bvNone);
    PanelSeparator->SetColor(clBlack);
  }
  if (look.views == 3) {
    PanelToolsQuarter = Make<TPanel>(this, PanelViews, "PanelToolsQuarter", 0, 0, 100, 100);
    PanelToolsQuarter->SetBevelOuter(bvNone);
    PanelToolsQuarter->SetColor(skins::colour::kPanel);
    PanelToolsQuarter->OnResize = Method(this, &TShotViewsForm::PanelToolsQuarterResize);
    PanelTools->SetParent(PanelToolsQuarter);
  }
  PanelViews->OnResize = Method(this, &TShotViewsForm::PanelViewsResize);
  // Called once directly so the first layout happens before any resize event arrives.
  PanelViewsResize(PanelViews);
}

// Linear search; null for buttons without a recorded caption, such as Cancel and Next.
TLabel* TShotViewsForm::CaptionOf(TImageButtonRyn* button) const {
  for (const auto& [b, label] : captions_)
    if (b == button) return label;
  return nullptr;
}

void TShotViewsForm::PanelBottomResize(TObject*) {
  // Centres the tools, but never past the left edge when the strip is narrower than they are.
  PanelTools->SetLeft(std::max(0, (PanelBottom->Width() - PanelTools->Width()) / 2));
  for (auto* slider : Sliders) slider->Invalidate();
}

void TShotViewsForm::PanelToolsQuarterResize(TObject*) {
  PanelTools->SetBounds(std::max(0, (PanelToolsQuarter->Width() - PanelTools->Width()) / 2),
                        std::max(0, (PanelToolsQuarter->Height() - PanelTools->Height()) / 2), PanelTools->Width(),
                        PanelTools->Height());
}

void TShotViewsForm::PanelViewsResize(TObject*) {
  // inner is the panel's border width: 0 in the three-view look and 4 otherwise.
  const int inner = PanelViews->BorderWidth();
  const int W = PanelViews->Width() - 2 * inner, H = PanelViews->Height() - 2 * inner;
  if (views_.size() == 2) {
    // Borders are hidden while they move and are all shown again at the end.
    for (auto* border : Borders) border->Hide();
    // Example: inner 4 and W 792 with a 6-wide separator give separatorLeft 4 + 396 - 3 = 397, a
    // left view 393 wide, and a right one from 403, also 393 wide.
    const int separatorLeft = inner + W / 2 - PanelSeparator->Width() / 2;
    PanelSeparator->SetBounds(separatorLeft, inner, PanelSeparator->Width(), H);
    Borders[0]->SetBounds(inner, inner, separatorLeft - inner, H);
    const int right = separatorLeft + PanelSeparator->Width();
    Borders[1]->SetBounds(right, inner, inner + W - right, H);
  } else if (views_.size() == 3) {
    for (auto* border : Borders) border->Hide();
    PanelToolsQuarter->Hide();
    // The right and lower quarters take W - W/2 and H - H/2, so an odd size leaves no gap.
    Borders[0]->SetBounds(0, 0, W / 2, H / 2);
    Borders[1]->SetBounds(W / 2, 0, W - W / 2, H / 2);
    Borders[2]->SetBounds(0, H / 2, W / 2, H - H / 2);
    PanelToolsQuarter->SetBounds(W / 2, H / 2, W - W / 2, H - H / 2);
  }
  // Every view takes the level of the current one.
  if (project_ && current_ < ViewCount()) {
    const int level = views_[current_]->Level();
    for (auto& view : views_)
      if (view->HasPicture()) view->ApplyLevel(level, false);
  }
  for (auto* border : Borders) border->Show();
  if (PanelToolsQuarter) PanelToolsQuarter->Show();
  if (views_.size() > 1) PanelViews->Realign();
  UpdateToolButtons();
}

void TShotViewsForm::Open(StitchingProject* project) {
  TBusyCursor busy;
  // A different project replaces the one held, which is deleted first; reopening the same project
  // keeps it.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;
  handingOver_ = false;
  // current_ is set to 0 before RefreshAll, so that refresh already moves the sliders to shot 0.
  ShowHoldingProject(this, [this] {
    for (auto& view : views_) view->EndDrag();
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
    current_ = 0;
    RefreshAll(true);
    SetCurrentShot(0);
  });
}

void TShotViewsForm::RefreshView(int shot, bool reset) {
  if (!project_ || shot < 0 || shot >= ViewCount()) return;
  if (!ShotLoaded(shot)) return;
  TZoomView& view = *views_[shot];
  const int width = project_->GetWidth(), height = project_->GetHeight();
  // Compares pixel counts: when they differ, every view's buffer is first set to 0 x 0 before any
  // is sized again. A 640 x 480 project following a 480 x 640 one keeps the buffers, since the
  // counts match.
  if (static_cast<long long>(width) * height != static_cast<long long>(pictureWidth_) * pictureHeight_) {
    for (auto& v : views_) v->PictureBuffer(0, 0);
    pictureWidth_ = width;
    pictureHeight_ = height;
  }
  // A failed read resets the view's buffer to 0 x 0.
  if (!project_->GetImageRGB(shot, view.PictureBuffer(width, height))) view.PictureBuffer(0, 0);
  // The zoom is reset only when asked; otherwise the current level is applied again to the new
  // pixels.
  if (reset) view.ResetZoom();
  else view.ApplyLevel(view.Level(), false);
  if (shot == current_) ShowSliders();
  UpdateToolButtons();
}

void TShotViewsForm::RefreshAll(bool reset) {
  for (int i = 0; i < ViewCount(); ++i) RefreshView(i, reset);
}

void TShotViewsForm::SetCurrentShot(int shot) {
  current_ = shot;
  // A single view gets no highlighted border, since there is no other view to choose.
  if (views_.size() > 1)
    for (int i = 0; i < ViewCount(); ++i) Borders[i]->SetColor(i == shot ? kCurrentPictureBorder : clBlack);
  ShowSliders();
  UpdateToolButtons();
}

void TShotViewsForm::ShowSliders() {
  if (!project_ || !ShotLoaded(current_)) return;
  for (int i = 0; i < 4; ++i)
    Sliders[i]->SetPosition(Hundredths(ColorParameter(current_, kSliderParameter[i])));
}

void TShotViewsForm::SetButton(TImageButtonRyn* button, bool enabled) {
  const TButtonStateRyn state = enabled ? BSNormal : BSDisabled;
  // Returns early when the state is unchanged, which also skips the ProcessMessages call.
  if (button->State() == state) return;
  button->SetState(state);
  if (TLabel* label = CaptionOf(button)) label->Font()->SetColor(enabled ? clWhite : kDisabledCaption);
  Application->ProcessMessages();
}

void TShotViewsForm::UpdateToolButtons() {
  if (current_ >= ViewCount()) return;
  const TZoomView& view = *views_[current_];
  // Zoom in stops at real size, level 0.
  SetButton(ButtonZoomIn, view.Level() < 0);
  SetButton(ButtonZoomOut, view.HasPicture() &&
                               ryn::views::CanZoomOut(view.Level(), view.PictureWidth(), view.PictureHeight()));
  bool changed = false;
  if (project_ && ShotLoaded(current_))
    for (int index : {1, 2, 3, 0}) changed = changed || ColorParameter(current_, index) != 0.5;
  SetButton(ButtonReset, changed);
}

int TShotViewsForm::ViewOf(TObject* sender) const {
  for (int i = 0; i < ViewCount(); ++i)
    if (sender == Images[i]) return i;
  return -1;
}

void TShotViewsForm::ViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  const int i = ViewOf(Sender);
  if (i < 0 || Button != mbLeft) return;
  // With several views a click also makes its view current, so the drag that follows acts on the
  // clicked view.
  if (views_.size() > 1) SetCurrentShot(i);
  views_[current_]->StartDrag(X, Y);
}

void TShotViewsForm::ViewMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // Moves go to the current view whichever image sent them, as long as the left button is held.
  if (Shift.Contains(ssLeft)) views_[current_]->DragTo(X, Y);
}

void TShotViewsForm::ViewMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  // Every view ends its drag, whichever image receives the release.
  for (auto& view : views_) view->EndDrag();
}

void TShotViewsForm::ViewDblClick(TObject*) { ButtonLoadClick(ButtonLoad); }

void TShotViewsForm::ButtonZoomInClick(TObject*) {
  TBusyCursor busy;
  // No bound check here: UpdateToolButtons disables the button at level 0.
  views_[current_]->ApplyLevel(views_[current_]->Level() + 1, false);
  UpdateToolButtons();
}

void TShotViewsForm::ButtonZoomOutClick(TObject*) {
  TBusyCursor busy;
  views_[current_]->ApplyLevel(views_[current_]->Level() - 1, false);
  UpdateToolButtons();
}

void TShotViewsForm::SliderMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  for (int i = 0; i < 4; ++i) {
    // Only the slider that sent the event applies, and only while a project and a loaded current
    // shot exist; position 75 stores 0.75.
    if (Sender != Sliders[i] || !project_ || !ShotLoaded(current_)) continue;
    SetColorParameter(current_, kSliderParameter[i], Sliders[i]->Position() * 0.01);
    TBusyCursor busy;
    RefreshView(current_, false);
  }
}

void TShotViewsForm::SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (Key == VK_LEFT || Key == VK_RIGHT) SliderMouseUp(Sender, mbLeft, Shift, 0, 0);
}

void TShotViewsForm::ButtonResetClick(TObject*) {
  if (!project_ || !ShotLoaded(current_)) return;
  // Puts the four parameters UpdateToolButtons checks back to 0.5, then reloads the view and moves
  // the sliders back.
  for (int index : {1, 3, 0, 2}) SetColorParameter(current_, index, 0.5);
  TBusyCursor busy;
  RefreshView(current_, false);
  ShowSliders();
}

void TShotViewsForm::ButtonLoadClick(TObject*) {
  if (!project_) return;
  // Single-file selection is forced each time, whatever options the dialog was left with.
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() & ~ofAllowMultiSelect);
  const String folder = ReadSettingString(kStitcherSettingsKey, FolderSetting(), "");
  if (!folder.empty()) OpenPictureDialog->SetInitialDir(folder);
  if (!OpenPictureDialog->Execute()) return;
  // The folder is remembered before loading, so the next dialog opens there even if the load
  // fails.
  WriteSettingString(kStitcherSettingsKey, FolderSetting(), FolderOfFile(OpenPictureDialog->FileName()));
  TBusyCursor busy;
  if (LoadShot(OpenPictureDialog->FileName())) {
    RefreshView(current_, ResetZoomAfterLoad());
    ShowSliders();
  }
}

void TShotViewsForm::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(HelpTopic(), 0); }

void TShotViewsForm::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TShotViewsForm::ButtonCancelClick(TObject*) {
  StoreBounds();
  Close();
}

void TShotViewsForm::ReleaseViews() {
  for (auto& view : views_) view->Clear();
  pictureWidth_ = pictureHeight_ = 0;
  project_ = nullptr;
}

// Lets go of the project without deleting it, then closes with handingOver_ set so FormCloseQuery
// neither asks nor deletes; the flag is cleared once Close returns.
void TShotViewsForm::HandOver() {
  ReleaseViews();
  handingOver_ = true;
  Close();
  handingOver_ = false;
}

void TShotViewsForm::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  // Bounds are stored in every case; there is no confirmation when handing over or when no project
  // is held.
  if (handingOver_ || !project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  // After confirmation the project is deleted and the views released, which also clears project_
  // so the destructor does not delete it again.
  DeleteStitchingProject(project_);
  ReleaseViews();
}
