/*
 * Builds the sketch mode toolbar: a grid of tool buttons, four on/off switches below them and a
 * one-line bar that is used while collapsed. Pressing a tool button selects it alone and passes
 * its index to the attached sketch mode as the tool. The zoom buttons act at once and then fall
 * back to Select. The switches toggle snapping, the grid, wall lengths and the background picture,
 * which is read again from the image guide dialog's file and faded before the canvas gets it.
 * Collapsing, expanding and showing keep the window on screen, and KeepSketchToolbarPlace saves
 * and restores its place along with the main form's settings.
 */
#include "forms/frmToolbarSketch.h"

#include "forms/SketchLook.h"
#include "forms/ToolWindowPlace.h"
#include "forms/frmSketchImageGuide.h"
#include "forms/frmMain.h"
#include "model/Helpers.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

namespace {

// Layout in pixels: square tool buttons kButton wide, kGap apart, kColumns per row, inside margins
// of kMargin.
constexpr int kButton = 36;
constexpr int kGap = 4;
constexpr int kColumns = 2;
constexpr int kMargin = 12;
constexpr int kFrameEdges = 12;  // the frame's left and right edges together
constexpr int kHeaderHeight = 34;
constexpr int kSmallButton = 18;

struct ToolEntry {
  const char* name;
  const char* hint;
  SketchGlyph glyph;
};

// In the order of the tool table: a button's index is its tool.
constexpr ToolEntry kTools[kSketchToolCount] = {
    {"BtnSelect", "Select", SketchGlyph::Select},
    {"BtnMove", "Move point or line", SketchGlyph::Move},
    {"BtnZoomPlus", "Zoom in", SketchGlyph::ZoomIn},
    {"BtnZoomMinus", "Zoom out", SketchGlyph::ZoomOut},
    {"BtnDelete", "Delete", SketchGlyph::Delete},
    {"BtnZoomCheck", "Reset zoom", SketchGlyph::ZoomReset},
    {"BtnMoveAll", "Move all objects", SketchGlyph::MoveAll},
    {"BtnCreateWall2", "Create polywall", SketchGlyph::Polywall},
    {"BtnSetWallScale", "Set wall scale", SketchGlyph::WallScale},
    {"BtnExtrude", "Extrude", SketchGlyph::Extrude},
    {"BtnWallSplit", "Divide wall", SketchGlyph::Divide},
    {"BtnBiselate", "Bisect", SketchGlyph::Bisect},
};

// Flips a button between selected and normal.
void Toggle(TImageButtonRyn* b) { b->SetState(b->GetState() == BSSelected ? BSNormal : BSSelected); }

// 2 × 12 + 12 + 2 × 36 + 1 × 4 = 112 pixels.
int ToolbarWidth() { return 2 * kMargin + kFrameEdges + kColumns * kButton + (kColumns - 1) * kGap; }
int ToolbarHeight() {
  // The tools and the four switches are counted together: twelve tools give (12 + 4 + 1) / 2 = 8
  // rows, so the height is 34 + 12 + 8 × 40 + 4 + 12 = 382.
  const int rows = (kSketchToolCount + 4 + kColumns - 1) / kColumns;
  return kHeaderHeight + kMargin + rows * (kButton + kGap) + kGap + kMargin;
}

}  // namespace

TfrmToolbarSketch::TfrmToolbarSketch(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmToolbarSketch", "Tools", Bounds(40, 120, ToolbarWidth(), ToolbarHeight()), 0) {
  SetFormStyle(fsStayOnTop);
  // Shown with the mode: the sketch keeps the keyboard.
  SetActivateOnShow(false);
  SetColor(sketchlook::kWindow);
  BuildFrame();
  BuildToolButtons();
  BuildSwitches();
  BuildCollapsedBar();
  // Measured after every part is built and before any collapse, so expanding brings back this
  // height.
  expandedHeight_ = Height();
  // Polywall is the starting tool, and SetSketchMode hands it on later.
  SelectTool(BtnCreateWall2);
  AfterConstruction();
  // The frame's own close button would close the window, and loading shows
  // it: the toolbar only hides, through its own button in the same place.
  if (TImageButtonRyn* close = Frame()->ButtonClose()) {
    close->Hide();
    close->OnClick = Method(this, &TfrmToolbarSketch::ImageButtonHideClick);
  }
}

TImageButtonRyn* TfrmToolbarSketch::AddButton(TWinControl* parent, const String& name, int glyph, int size, int left,
                                              int top, const String& hint) {
  // The glyph arrives as an int and is cast back to SketchGlyph; the state strip is drawn at the
  // button's size.
  auto* b = Make<TImageButtonRyn>(this, parent, name, left, top, size, size);
  b->SetAutoSize(true);
  b->SetStateImage(SketchButtonStrip(static_cast<SketchGlyph>(glyph), size).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

void TfrmToolbarSketch::BuildFrame() {
  // The button panel is the client area itself, so hiding it hides every tool and switch button.
  PanelButtons = Client();
  PanelButtons->SetColor(sketchlook::kWindow);
  TPanel* header = Frame()->PanelHeaderInner();
  const int top = 6;
  // Header buttons are placed from the right edge: at width 112 the hide button sits at 112 − 18 −
  // 14 = 80, and the collapse button at 112 − 36 − 18 = 58 ends 4 pixels before it.
  ImageButtonHide = AddButton(header, "ImageButtonHide", static_cast<int>(SketchGlyph::Hide), kSmallButton,
                              Width() - kSmallButton - 14, top, "Hide");
  ImageButtonHide->OnClick = Method(this, &TfrmToolbarSketch::ImageButtonHideClick);
  ImageButtonCollapse = AddButton(header, "ImageButtonCollapse", static_cast<int>(SketchGlyph::Collapse),
                                  kSmallButton, Width() - 2 * kSmallButton - 18, top, "Collapse");
  ImageButtonCollapse->OnClick = Method(this, &TfrmToolbarSketch::ImageButtonCollapseClick);
}

void TfrmToolbarSketch::BuildToolButtons() {
  // named follows the order of kTools, so each field gets the button at its tool index.
  TImageButtonRyn** named[kSketchToolCount] = {&BtnSelect, &BtnMove, &BtnZoomPlus, &BtnZoomMinus,
                                               &BtnDelete, &BtnZoomCheck, &BtnMoveAll, &BtnCreateWall2,
                                               &BtnSetWallScale, &BtnExtrude, &BtnWallSplit, &BtnBiselate};
  for (int i = 0; i < kSketchToolCount; ++i) {
    // Index i goes to column i % kColumns and row i / kColumns: tool 7 lands at column 1, row 3,
    // so left = 12 + 40 = 52 and top = 12 + 3 × 40 = 132.
    const int left = kMargin + (i % kColumns) * (kButton + kGap), top = kMargin + (i / kColumns) * (kButton + kGap);
    TImageButtonRyn* b =
        AddButton(PanelButtons, kTools[i].name, static_cast<int>(kTools[i].glyph), kButton, left, top, kTools[i].hint);
    b->OnClick = Method(this, &TfrmToolbarSketch::SelectTool);
    tools_[static_cast<std::size_t>(i)] = b;
    *named[i] = b;
  }
  // These handlers replace SelectTool, so a zoom button never stays selected itself; it selects
  // BtnSelect afterwards.
  BtnZoomPlus->OnClick = Method(this, &TfrmToolbarSketch::BtnZoomPlusClick);
  BtnZoomMinus->OnClick = Method(this, &TfrmToolbarSketch::BtnZoomMinusClick);
  BtnZoomCheck->OnClick = Method(this, &TfrmToolbarSketch::BtnZoomCheckClick);
}

void TfrmToolbarSketch::BuildSwitches() {
  const struct {
    const char* name;
    const char* hint;
    SketchGlyph glyph;
    TImageButtonRyn** field;
    void (TfrmToolbarSketch::*click)(TObject*);
  } switches[] = {
      {"BtnToGrid", "Snap to grid", SketchGlyph::SnapToGrid, &BtnToGrid, &TfrmToolbarSketch::BtnToGridClick},
      {"BtnShowGrid", "Show grid", SketchGlyph::ShowGrid, &BtnShowGrid, &TfrmToolbarSketch::BtnShowGridClick},
      {"BtnViewAllCotes", "Show wall lengths", SketchGlyph::WallLengths, &BtnViewAllCotes,
       &TfrmToolbarSketch::BtnViewAllCotesClick},
      {"BtnImageGuideMenu", "Import background image", SketchGlyph::ImageGuide, &BtnImageGuideMenu,
       &TfrmToolbarSketch::BtnImageGuideMenuClick},
  };
  // Below the tools, in the same columns.
  const int top = kMargin + (kSketchToolCount + kColumns - 1) / kColumns * (kButton + kGap) + kGap;
  // With twelve tools the switches start at 12 + 6 × 40 + 4 = 256, one gap below where a seventh
  // tool row would be.
  for (int i = 0; i < 4; ++i) {
    const auto& w = switches[i];
    *w.field = AddButton(PanelButtons, w.name, static_cast<int>(w.glyph), kButton,
                         kMargin + (i % kColumns) * (kButton + kGap), top + (i / kColumns) * (kButton + kGap), w.hint);
    (*w.field)->OnClick = Method(this, w.click);
  }
  // Snap and grid start shown as on; SetSketchMode passes the snap state to the mode.
  BtnToGrid->SetState(BSSelected);
  BtnShowGrid->SetState(BSSelected);
}

void TfrmToolbarSketch::BuildCollapsedBar() {
  // The bar is a child of the form and not of the client area, so it stays visible while the frame
  // and client are hidden.
  PanelCollapsed = Make<TPanel>(this, this, "PanelCollapsed", 0, 0, Width(), kCollapsedHeight);
  PanelCollapsed->SetBevelOuter(bvNone);
  PanelCollapsed->SetColor(sketchlook::kHeader);
  PanelCollapsed->Font()->SetColor(clWhite);
  PanelCollapsed->SetAlignment(taLeftJustify);
  PanelCollapsed->SetCaption("  Tools");
  // The two small buttons sit at the right of the bar, in a panel 2 × 18 + 4 = 40 wide.
  PanelCollapsedButtons = Make<TPanel>(this, PanelCollapsed, "PanelCollapsedButtons", Width() - 2 * kSmallButton - 8,
                                       3, 2 * kSmallButton + 4, kSmallButton);
  PanelCollapsedButtons->SetBevelOuter(bvNone);
  PanelCollapsedButtons->SetColor(sketchlook::kHeader);
  ImageButtonUncollapse = AddButton(PanelCollapsedButtons, "ImageButtonUncollapse",
                                    static_cast<int>(SketchGlyph::Uncollapse), kSmallButton, 0, 0, "Expand");
  ImageButtonUncollapse->OnClick = Method(this, &TfrmToolbarSketch::ImageButtonUncollapseClick);
  ImageButtonHideCollapsed = AddButton(PanelCollapsedButtons, "ImageButtonHideCollapsed",
                                       static_cast<int>(SketchGlyph::Hide), kSmallButton, kSmallButton + 4, 0, "Hide");
  ImageButtonHideCollapsed->OnClick = Method(this, &TfrmToolbarSketch::ImageButtonHideClick);
  // Hidden until the toolbar is collapsed.
  PanelCollapsed->Hide();
}

// Attaching passes on the current tool and snap state. With null the handlers change only the
// toolbar's own state.
void TfrmToolbarSketch::SetSketchMode(uSketchMode* sketch) {
  sketch_ = sketch;
  if (!sketch_) return;
  sketch_->Tool = tool_;
  sketch_->SnapButton = BtnToGrid->GetState() == BSSelected;
}

void TfrmToolbarSketch::SelectTool(TObject* Sender) {
  // A sender that is not a tool button clears every selection and leaves tool_ as it was.
  for (int i = 0; i < kSketchToolCount; ++i) {
    TImageButtonRyn* b = tools_[static_cast<std::size_t>(i)];
    if (b == Sender) {
      tool_ = i;
      b->SetState(BSSelected);
    } else {
      b->SetState(BSNormal);
    }
  }
  if (sketch_) sketch_->Tool = tool_;
}

void TfrmToolbarSketch::BtnZoomPlusClick(TObject*) {
  if (sketch_) sketch_->ZoomIn();
  SelectTool(BtnSelect);
}

void TfrmToolbarSketch::BtnZoomMinusClick(TObject*) {
  if (sketch_) sketch_->ZoomOut();
  SelectTool(BtnSelect);
}

void TfrmToolbarSketch::BtnZoomCheckClick(TObject*) {
  if (sketch_) sketch_->ZoomReset();
  SelectTool(BtnSelect);
}

void TfrmToolbarSketch::BtnToGridClick(TObject* Sender) {
  // When the sender is not a button its state is left alone, but the snap state is still passed
  // on.
  if (auto* b = dynamic_cast<TImageButtonRyn*>(Sender)) Toggle(b);
  if (sketch_) sketch_->SnapButton = BtnToGrid->GetState() == BSSelected;
}

void TfrmToolbarSketch::BtnShowGridClick(TObject*) {
  // grid_ is kept at exactly 0 or 1, and the button and the mode both follow it.
  grid_ = grid_ ? 0 : 1;
  BtnShowGrid->SetState(grid_ ? BSSelected : BSNormal);
  if (sketch_) sketch_->SetShowGrid(grid_ != 0);
}

void TfrmToolbarSketch::BtnViewAllCotesClick(TObject*) {
  // The mode keeps the lengths flag itself; the button only mirrors each press.
  if (sketch_) sketch_->ToggleLengths();
  Toggle(BtnViewAllCotes);
}

void TfrmToolbarSketch::BtnImageGuideMenuClick(TObject*) {
  TfrmSketchImageGuide* dialog = frmSketchImageGuide;
  // Nothing happens while the image guide dialog does not exist.
  if (!dialog) return;
  dialog->ShowModal();
  // Read again rather than taken from the dialog: the fade must start from
  // the file's own colours, whatever the dialog showed before.
  if (!dialog->ImageFileName.empty() && dialog->LoadImageFile(dialog->ImageFileName) && dialog->Picture) {
    // guide_ is the toolbar's own copy, so the dialog's Picture keeps the unfaded colours for the
    // next showing. If loading fails, the earlier faded guide stays.
    guide_.Assign(dialog->Picture.get());
    guide_.SetPixelFormat(pf24bit);
    // An empty picture has no first row; FadeToWhite gets the first row, the size, the stride
    // between rows and the dialog's fade.
    if (guide_.Height() > 0)
      FadeToWhite(guide_.ScanLine(0), guide_.Width(), guide_.Height(), guide_.BytesPerLine(), dialog->Fade);
  }
  if (sketch_) {
    // An empty guide gives the canvas null; otherwise the canvas points into this toolbar, which
    // must outlive that use.
    sketch_->Canvas().GuidePicture = guide_.Empty() ? nullptr : &guide_;
    sketch_->Canvas().GuideOn = dialog->Shown != 0;
    sketch_->Redraw();
  }
}

void TfrmToolbarSketch::ImageButtonHideClick(TObject*) {
  // The callback runs before the window hides.
  if (OnToolbarHidden) OnToolbarHidden();
  Hide();
}

void TfrmToolbarSketch::ImageButtonCollapseClick(TObject*) {
  // Hides the frame and client area and shrinks the window to the bar's height; expandedHeight_
  // restores it later.
  PanelCollapsed->Show();
  PanelCollapsedButtons->Show();
  Frame()->Hide();
  PanelButtons->Hide();
  SetHeight(kCollapsedHeight);
}

void TfrmToolbarSketch::ImageButtonUncollapseClick(TObject*) {
  Frame()->Show();
  PanelButtons->Show();
  PanelCollapsed->Hide();
  SetHeight(expandedHeight_);
  // Collapsed near the screen's bottom, it would grow past it; a place the
  // user chose stays as near as the screen allows.
  KeepToolWindowInside(*this);
}

void TfrmToolbarSketch::DoShow() {
  // A window shown while collapsed comes back expanded, which also keeps it on screen; an expanded
  // one is only pulled back on screen.
  if (PanelCollapsed->Visible())
    ImageButtonUncollapseClick(this);
  else
    KeepToolWindowInside(*this);
  TSkinnedFormRyn2::DoShow();
}

void KeepSketchToolbarPlace(TfrmMain* main, ToolWindowPlaces& places, TfrmToolbarSketch* toolbar) {
  // Wraps the main form's existing load and save callbacks instead of replacing them. Loading runs
  // the old load and then places the toolbar. Saving records the toolbar's place first, so the old
  // save sees it. places and toolbar must outlive these callbacks.
  auto load = main->LoadSettings;
  main->LoadSettings = [load, &places, toolbar] {
    if (load) load();
    // The default place, or one kept from a larger screen, may lie partly
    // off this one: the toolbar comes back whole.
    PutBackToolWindow(*toolbar,
                      Bounds(places.sketchToolbarX, places.sketchToolbarY, toolbar->Width(), toolbar->Height()));
  };
  auto save = main->SaveSettings;
  main->SaveSettings = [save, &places, toolbar] {
    places.sketchToolbarX = toolbar->Left();
    places.sketchToolbarY = toolbar->Top();
    if (save) save();
  };
}
