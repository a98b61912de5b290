/*
 * Builds the wall panel: a texture preview, a tint swatch, and a height edit with its unit label.
 * FormShow calls ShowSelection, which reads the hit perimeter's height and tint through Model, and
 * ShowHeight formats the stored centimetres in the preference unit. A height typed in the edit is
 * taken on exit or Enter, shown again, and pushed to every selected perimeter. The preview hands
 * the choice of texture to the wall texture library and passes the picked path to OnOuterTexture.
 * Model's callbacks may be left empty, and each one is checked before it is called.
 */
#include "forms/frmPropertiesWall.h"

#include <cstdio>

#include "app/ProgramFolder.h"
#include "decoration/TexturePaths.h"
#include "forms/LibraryLook.h"
#include "forms/PanelRules.h"
#include "forms/SketchLook.h"
#include "forms/frmLibraryTextures.h"
#include "model/DocumentValues.h"
#include "model/NumberText.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmPropertiesWall* frmPropertiesWall = nullptr;

namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 190;

// Every label starts out 100 by 16 pixels in the sketch label colour; callers that need another
// width, as with LabelHUnit, resize it afterwards.
TLabel* PanelLabel(TForm* form, TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(form, parent, name, left, top, 100, 16);
  l->SetCaption(text);
  l->Font()->SetColor(sketchlook::kLabel);
  return l;
}

}  // namespace

TfrmPropertiesWall::TfrmPropertiesWall(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmPropertiesWall", "Wall properties", kWidth, kHeight) {
  TPanel* c = PanelProperties;
  auto* title = PanelLabel(this, c, "LabelWall", "Wall", 10, 8);
  title->Font()->SetStyle(TFontStyles{fsBold});
  PanelLabel(this, c, "LabelTexture", "Texture", 10, 30);
  TexturePreview = Make<TImage>(this, c, "TexturePreview", 10, 48, 64, 64);
  TexturePreview->SetStretch(true);
  TexturePreview->SetHint("Exterior wall texture");
  TexturePreview->SetShowHint(true);
  TexturePreview->SetCursor(crHandPoint);
  // The controller shows the hit perimeter's texture here; until then a blank.
  TexturePreview->Picture()->Assign(DefaultCategoryPicture(64).get());
  TexturePreview->OnClick = Method(this, &TfrmPropertiesWall::TexturePreviewClick);
  PanelLabel(this, c, "LabelColor", "Wall color", 100, 30);
  PanelColor = Make<TPanel>(this, c, "PanelColor", 100, 48, 40, 24);
  PanelColor->SetBevelOuter(bvNone);
  PanelColor->SetColor(clWhite);
  PanelColor->SetHint("Wall texture tint");
  PanelColor->SetShowHint(true);
  PanelColor->SetCursor(crHandPoint);
  PanelColor->OnClick = Method(this, &TfrmPropertiesWall::PanelColorClick);
  PanelLabel(this, c, "LabelHeight", "Wall height", 10, 120);
  EditWallHeight = Make<TEdit>(this, c, "EditWallHeight", 90, 118, 70, 22);
  EditWallHeight->OnExit = Method(this, &TfrmPropertiesWall::EditWallHeightExit);
  EditWallHeight->OnKeyUp = Method(this, &TfrmPropertiesWall::EditWallHeightKeyUp);
  LabelHUnit = PanelLabel(this, c, "LabelHUnit", "", 166, 120);
  LabelHUnit->SetWidth(40);

  // The collapsed header keeps the name the room panel's has.
  PanelCollapsed->SetCaption("  Room properties");
  // The fallback dialog is owned by the form, so it is freed with the panel; PanelColorClick uses
  // it only while ColorDialog is unset.
  ownDialog_ = new TColorDialog(this);
  OnShow = Method(this, &TfrmPropertiesWall::FormShow);
  FinishBuilding();
}

void TfrmPropertiesWall::FormShow(TObject*) { ShowSelection(); }

// If a callback is unset, the previous height and swatch colour stay as they were, and the height
// is still shown again in the current unit.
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
  // The value is rounded to hundredths before formatting: for example, heightCm_ × factor = 2.4567
  // gives 245.67, which rounds to 246 and is shown as "2.46".
  EditWallHeight->SetText(FixedNumber(RoundToInt(static_cast<float>(heightCm_ * unit.factor * 100)) * 0.01, 2));
}

void TfrmPropertiesWall::ApplyHeight() {
  if (Model.SetSelectedHeightsCm) Model.SetSelectedHeightsCm(heightCm_);
}

// When TypedHeightCm rejects the text, heightCm_ keeps its old value, so the edit goes back to the
// previous height; that height is still sent to the selected perimeters.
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
  // The grid's selection handler is replaced each time the library opens, so a pick goes only to
  // this panel's OnOuterTexture and not to whatever panel opened the library earlier.
  if (library->Grid())
    library->Grid()->OnSelect = [this](const std::string& path) {
      if (OnOuterTexture) OnOuterTexture(path);
    };
}

void TfrmPropertiesWall::PanelColorClick(TObject*) {
  TColorDialog* dialog = ColorDialog ? ColorDialog : ownDialog_;
  // With no HitTint callback the dialog starts at white; on Cancel both the swatch and the model
  // stay unchanged, and on OK the swatch is updated before the model.
  Vec3 tint = Model.HitTint ? Model.HitTint() : Vec3{1, 1, 1};
  dialog->SetColor(static_cast<TColor>(Vec3ToColor(tint)));
  if (!dialog->Execute()) return;
  PanelColor->SetColor(dialog->Color());
  if (Model.SetHitTint) Model.SetHitTint(ColorToVec3(static_cast<std::uint32_t>(dialog->Color())));
}
