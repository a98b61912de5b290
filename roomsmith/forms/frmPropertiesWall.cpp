#include "forms/frmPropertiesWall.h"

#include <cstdio>

#include "app/ProgramFolder.h"
#include "decoration/TexturePaths.h"
#include "forms/LibraryLook.h"
#include "forms/PanelRules.h"
#include "forms/SketchLook.h"
#include "forms/frmLibraryTextures.h"
#include "model/DocumentValues.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmPropertiesWall* frmPropertiesWall = nullptr;

namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 190;

TLabel* AddLabel(TForm* form, TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(form, parent, name, left, top, 100, 16);
  l->SetCaption(text);
  l->Font()->SetColor(sketchlook::kLabel);
  return l;
}

}  // namespace

TfrmPropertiesWall::TfrmPropertiesWall(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmPropertiesWall", "Wall properties", Bounds(0, 145, kWidth, kHeight), 0) {
  SetFormStyle(fsStayOnTop);
  TPanel* c = Client();
  c->SetColor(sketchlook::kWindow);
  auto* title = AddLabel(this, c, "LabelWall", "Wall", 10, 8);
  title->Font()->SetStyle(TFontStyles{fsBold});
  AddLabel(this, c, "LabelTexture", "Texture", 10, 30);
  TexturePreview = Make<TImage>(this, c, "TexturePreview", 10, 48, 64, 64);
  TexturePreview->SetStretch(true);
  TexturePreview->SetHint("Exterior wall texture");
  TexturePreview->SetShowHint(true);
  TexturePreview->SetCursor(crHandPoint);
  // The controller shows the hit perimeter's texture here; until then a blank.
  TexturePreview->Picture()->Assign(DefaultCategoryPicture(64).get());
  TexturePreview->OnClick = Method(this, &TfrmPropertiesWall::TexturePreviewClick);
  AddLabel(this, c, "LabelColor", "Wall color", 100, 30);
  PanelColor = Make<TPanel>(this, c, "PanelColor", 100, 48, 40, 24);
  PanelColor->SetBevelOuter(bvNone);
  PanelColor->SetColor(clWhite);
  PanelColor->SetHint("Wall texture tint");
  PanelColor->SetShowHint(true);
  PanelColor->SetCursor(crHandPoint);
  PanelColor->OnClick = Method(this, &TfrmPropertiesWall::PanelColorClick);
  AddLabel(this, c, "LabelHeight", "Wall height", 10, 120);
  EditWallHeight = Make<TEdit>(this, c, "EditWallHeight", 90, 118, 70, 22);
  EditWallHeight->OnExit = Method(this, &TfrmPropertiesWall::EditWallHeightExit);
  EditWallHeight->OnKeyUp = Method(this, &TfrmPropertiesWall::EditWallHeightKeyUp);
  LabelHUnit = AddLabel(this, c, "LabelHUnit", "", 166, 120);
  LabelHUnit->SetWidth(40);

  Bar = BuildPanelCollapseBar(this, "Room properties");
  Bar.ImageButtonCollapse->OnClick = Method(this, &TfrmPropertiesWall::ImageButtonCollapseClick);
  Bar.ImageButtonUncollapse->OnClick = Method(this, &TfrmPropertiesWall::ImageButtonUncollapseClick);
  Bar.ImageButtonHide->OnClick = Method(this, &TfrmPropertiesWall::ImageButtonHideClick);
  Bar.ImageButtonHideCollapsed->OnClick = Method(this, &TfrmPropertiesWall::ImageButtonHideClick);
  ownDialog_ = new TColorDialog(this);
  expandedHeight_ = Height();
  OnShow = Method(this, &TfrmPropertiesWall::FormShow);
  AfterConstruction();
  if (TImageButtonRyn* close = Frame()->ButtonClose()) {
    close->Hide();
    close->OnClick = Method(this, &TfrmPropertiesWall::ImageButtonHideClick);
  }
}

void TfrmPropertiesWall::FormShow(TObject*) { ShowSelection(); }

void TfrmPropertiesWall::ShowSelection() {
  if (Model.HitHeightCm) heightCm_ = Model.HitHeightCm();
  if (Model.HitTint) {
    Vec3 tint = Model.HitTint();
    PanelColor->SetColor(static_cast<TColor>(Vec3ToColor(tint)));
  }
  ShowHeight();
}

void TfrmPropertiesWall::ShowHeight() {
  const LengthUnit& unit = UnitAt(UnitIndex);
  LabelHUnit->SetCaption(unit.name);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", RoundToInt(static_cast<float>(heightCm_ * unit.factor * 100)) * 0.01);
  EditWallHeight->SetText(text);
}

void TfrmPropertiesWall::ApplyHeight() {
  if (Model.SetSelectedHeightsCm) Model.SetSelectedHeightsCm(heightCm_);
}

void TfrmPropertiesWall::TakeTypedHeight() {
  float cm = 0;
  if (TypedHeightCm(EditWallHeight->Text().c_str(), static_cast<float>(UnitAt(UnitIndex).factor), heightCm_, cm))
    heightCm_ = cm;
  ShowHeight();
  ApplyHeight();
}

void TfrmPropertiesWall::EditWallHeightExit(TObject*) { TakeTypedHeight(); }

void TfrmPropertiesWall::EditWallHeightKeyUp(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) TakeTypedHeight();
}

void TfrmPropertiesWall::TexturePreviewClick(TObject*) {
  TfrmLibraryTextures* library = Library ? Library : frmLibraryTextures;
  if (!library) return;
  Hide();
  library->SetImportDisabled(false);
  library->ShowFolder(LibraryThumbsFolder(ProgramFolder(), DataLibrary::Walls), Top(), Left());
  if (library->Grid())
    library->Grid()->OnSelect = [this](const std::string& path) {
      if (OnOuterTexture) OnOuterTexture(path);
    };
}

void TfrmPropertiesWall::PanelColorClick(TObject*) {
  TColorDialog* dialog = ColorDialog ? ColorDialog : ownDialog_;
  Vec3 tint = Model.HitTint ? Model.HitTint() : Vec3{1, 1, 1};
  dialog->SetColor(static_cast<TColor>(Vec3ToColor(tint)));
  if (!dialog->Execute()) return;
  PanelColor->SetColor(dialog->Color());
  if (Model.SetHitTint) Model.SetHitTint(ColorToVec3(static_cast<std::uint32_t>(dialog->Color())));
}

void TfrmPropertiesWall::ImageButtonCollapseClick(TObject*) {
  expandedHeight_ = Height();
  CollapsePanel(this, Bar);
}

void TfrmPropertiesWall::ImageButtonUncollapseClick(TObject*) { UncollapsePanel(this, Bar, expandedHeight_); }

void TfrmPropertiesWall::ImageButtonHideClick(TObject*) {
  Hide();
  if (OnHidden) OnHidden();
}
