#include "forms/frmToolbarSketch.h"

#include <utility>

#include "controls/FrameSkins.h"
#include "forms/SketchLook.h"
#include "model/Helpers.h"

using namespace ryn::roomsmith;

namespace {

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

void Toggle(TImageButtonRyn* b) { b->SetState(b->GetState() == BSSelected ? BSNormal : BSSelected); }

}  // namespace

TfrmToolbarSketch::TfrmToolbarSketch(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmToolbarSketch");
  SetCaption("Tools");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetColor(sketchlook::kWindow);
  const int rows = (kSketchToolCount + 4 + kColumns - 1) / kColumns;
  SetBounds(40, 120, 2 * kMargin + kFrameEdges + kColumns * kButton + (kColumns - 1) * kGap,
            kHeaderHeight + kMargin + rows * (kButton + kGap) + kGap + kMargin);
  BuildFrame();
  BuildToolButtons();
  BuildSwitches();
  BuildCollapsedBar();
  expandedHeight_ = Height();
  SelectTool(BtnCreateWall2);
  AfterConstruction();
  // The frame's own close button would close the window, and loading shows
  // it: the toolbar only hides, through its own button in the same place.
  if (TImageButtonRyn* close = frmToolbarSketchFormRyn->ButtonClose()) {
    close->Hide();
    close->OnClick = [this](TObject* s) { ImageButtonHideClick(s); };
  }
}

TImageButtonRyn* TfrmToolbarSketch::AddButton(TWinControl* parent, const String& name, int glyph, int size, int left,
                                              int top, const String& hint,
                                              const std::function<void(TObject*)>& click) {
  auto* b = new TImageButtonRyn(this);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAutoSize(true);
  b->SetBounds(left, top, size, size);
  b->SetStateImage(SketchButtonStrip(static_cast<SketchGlyph>(glyph), size).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  b->OnClick = click;
  return b;
}

void TfrmToolbarSketch::BuildFrame() {
  frmToolbarSketchFormRyn = new TFormRyn2(this);
  frmToolbarSketchFormRyn->SetName("frmToolbarSketchFormRyn");
  frmToolbarSketchFormRyn->SetParent(this);
  frmToolbarSketchFormRyn->SetCaptionMarginRyn(8);
  frmToolbarSketchFormRyn->SetCaptionTopMarginRyn(8);
  frmToolbarSketchFormRyn->SetResizeableRyn(false);
  SkinFrameRyn(frmToolbarSketchFormRyn, false, false);
  frmToolbarSketchFormRyn->SetColor(sketchlook::kWindow);
  frmToolbarSketchFormRyn->SetCaptionRyn("Tools");

  PanelButtons = new TPanel(this);
  PanelButtons->SetName("PanelButtons");
  PanelButtons->SetParent(frmToolbarSketchFormRyn);
  PanelButtons->SetAlign(alClient);
  PanelButtons->SetBevelOuter(bvNone);
  PanelButtons->SetColor(sketchlook::kWindow);

  TPanel* header = frmToolbarSketchFormRyn->PanelHeaderInner();
  const int top = 6;
  ImageButtonHide = AddButton(header, "ImageButtonHide", static_cast<int>(SketchGlyph::Hide), kSmallButton,
                              Width() - kSmallButton - 14, top, "Hide", [this](TObject* s) { ImageButtonHideClick(s); });
  ImageButtonCollapse =
      AddButton(header, "ImageButtonCollapse", static_cast<int>(SketchGlyph::Collapse), kSmallButton,
                Width() - 2 * kSmallButton - 18, top, "Collapse", [this](TObject* s) { ImageButtonCollapseClick(s); });
}

void TfrmToolbarSketch::BuildToolButtons() {
  TImageButtonRyn** named[kSketchToolCount] = {&BtnSelect, &BtnMove, &BtnZoomPlus, &BtnZoomMinus,
                                               &BtnDelete, &BtnZoomCheck, &BtnMoveAll, &BtnCreateWall2,
                                               &BtnSetWallScale, &BtnExtrude, &BtnWallSplit, &BtnBiselate};
  for (int i = 0; i < kSketchToolCount; ++i) {
    const int left = kMargin + (i % kColumns) * (kButton + kGap), top = kMargin + (i / kColumns) * (kButton + kGap);
    TImageButtonRyn* b = AddButton(PanelButtons, kTools[i].name, static_cast<int>(kTools[i].glyph), kButton, left,
                                   top, kTools[i].hint, [this](TObject* s) { SelectTool(s); });
    tools_[static_cast<std::size_t>(i)] = b;
    *named[i] = b;
  }
  BtnZoomPlus->OnClick = [this](TObject* s) { BtnZoomPlusClick(s); };
  BtnZoomMinus->OnClick = [this](TObject* s) { BtnZoomMinusClick(s); };
  BtnZoomCheck->OnClick = [this](TObject* s) { BtnZoomCheckClick(s); };
}

void TfrmToolbarSketch::BuildSwitches() {
  const int first = (kSketchToolCount + kColumns - 1) / kColumns;
  const int top = kMargin + first * (kButton + kGap) + kGap;
  const auto at = [&](int i) { return std::pair{kMargin + (i % kColumns) * (kButton + kGap), top + (i / kColumns) * (kButton + kGap)}; };
  auto [x0, y0] = at(0);
  BtnToGrid = AddButton(PanelButtons, "BtnToGrid", static_cast<int>(SketchGlyph::SnapToGrid), kButton, x0, y0,
                        "Snap to grid", [this](TObject* s) { BtnToGridClick(s); });
  auto [x1, y1] = at(1);
  BtnShowGrid = AddButton(PanelButtons, "BtnShowGrid", static_cast<int>(SketchGlyph::ShowGrid), kButton, x1, y1,
                          "Show grid", [this](TObject* s) { BtnShowGridClick(s); });
  auto [x2, y2] = at(2);
  BtnViewAllCotes = AddButton(PanelButtons, "BtnViewAllCotes", static_cast<int>(SketchGlyph::WallLengths), kButton,
                              x2, y2, "Show wall lengths", [this](TObject* s) { BtnViewAllCotesClick(s); });
  auto [x3, y3] = at(3);
  BtnImageGuideMenu = AddButton(PanelButtons, "BtnImageGuideMenu", static_cast<int>(SketchGlyph::ImageGuide), kButton,
                                x3, y3, "Import background image", [this](TObject* s) { BtnImageGuideMenuClick(s); });
  BtnToGrid->SetState(BSSelected);
  BtnShowGrid->SetState(BSSelected);
}

void TfrmToolbarSketch::BuildCollapsedBar() {
  PanelCollapsed = new TPanel(this);
  PanelCollapsed->SetName("PanelCollapsed");
  PanelCollapsed->SetParent(this);
  PanelCollapsed->SetBounds(0, 0, Width(), kCollapsedHeight);
  PanelCollapsed->SetBevelOuter(bvNone);
  PanelCollapsed->SetColor(sketchlook::kHeader);
  PanelCollapsed->Font()->SetColor(clWhite);
  PanelCollapsed->SetAlignment(taLeftJustify);
  PanelCollapsed->SetCaption("  Tools");
  PanelCollapsedButtons = new TPanel(this);
  PanelCollapsedButtons->SetName("PanelCollapsedButtons");
  PanelCollapsedButtons->SetParent(PanelCollapsed);
  PanelCollapsedButtons->SetBevelOuter(bvNone);
  PanelCollapsedButtons->SetColor(sketchlook::kHeader);
  PanelCollapsedButtons->SetBounds(Width() - 2 * kSmallButton - 8, 3, 2 * kSmallButton + 4, kSmallButton);
  ImageButtonUncollapse =
      AddButton(PanelCollapsedButtons, "ImageButtonUncollapse", static_cast<int>(SketchGlyph::Uncollapse),
                kSmallButton, 0, 0, "Expand", [this](TObject* s) { ImageButtonUncollapseClick(s); });
  ImageButtonHideCollapsed =
      AddButton(PanelCollapsedButtons, "ImageButtonHideCollapsed", static_cast<int>(SketchGlyph::Hide), kSmallButton,
                kSmallButton + 4, 0, "Hide", [this](TObject* s) { ImageButtonHideClick(s); });
  PanelCollapsed->Hide();
}

void TfrmToolbarSketch::SetSketchMode(uSketchMode* sketch) {
  sketch_ = sketch;
  if (!sketch_) return;
  sketch_->Tool = tool_;
  sketch_->SnapButton = BtnToGrid->GetState() == BSSelected;
}

void TfrmToolbarSketch::SelectTool(TObject* Sender) {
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
  if (auto* b = dynamic_cast<TImageButtonRyn*>(Sender)) Toggle(b);
  if (sketch_) sketch_->SnapButton = BtnToGrid->GetState() == BSSelected;
}

void TfrmToolbarSketch::BtnShowGridClick(TObject*) {
  grid_ = grid_ ? 0 : 1;
  BtnShowGrid->SetState(grid_ ? BSSelected : BSNormal);
  if (sketch_) sketch_->SetShowGrid(grid_ != 0);
}

void TfrmToolbarSketch::BtnViewAllCotesClick(TObject*) {
  if (sketch_) sketch_->ToggleLengths();
  Toggle(BtnViewAllCotes);
}

void TfrmToolbarSketch::BtnImageGuideMenuClick(TObject*) {
  if (!ShowImageGuideDialog) return;
  String fileName;
  float fade = 0;
  if (!ShowImageGuideDialog(fileName, fade) || fileName.empty()) return;
  TPicture picture;
  try {
    picture.LoadFromFile(fileName);
  } catch (const Exception&) {
    return;  // the dialog already told the user about a picture it could not read
  }
  guide_.Assign(picture.Bitmap());
  guide_.SetPixelFormat(pf24bit);
  if (guide_.Height() > 0) FadeToWhite(guide_.ScanLine(0), guide_.Width(), guide_.Height(), guide_.BytesPerLine(), fade);
  if (sketch_) {
    sketch_->Canvas().GuidePicture = &guide_;
    sketch_->Canvas().GuideOn = true;
    sketch_->Redraw();
  }
}

void TfrmToolbarSketch::ImageButtonHideClick(TObject*) {
  if (OnToolbarHidden) OnToolbarHidden();
  Hide();
}

void TfrmToolbarSketch::ImageButtonCollapseClick(TObject*) {
  PanelCollapsed->Show();
  PanelCollapsedButtons->Show();
  frmToolbarSketchFormRyn->Hide();
  PanelButtons->Hide();
  SetHeight(kCollapsedHeight);
}

void TfrmToolbarSketch::ImageButtonUncollapseClick(TObject*) {
  frmToolbarSketchFormRyn->Show();
  PanelButtons->Show();
  PanelCollapsed->Hide();
  SetHeight(expandedHeight_);
}
