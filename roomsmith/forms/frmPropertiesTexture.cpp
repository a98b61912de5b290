/*
 * Builds the room properties panel and routes every edit through the optional callbacks in Model,
 * each of which is tested before it is called. Three columns, for floor, wall and outer wall, each
 * hold a texture preview and a tint swatch whose tag is the column index. Clicking a preview opens
 * the texture library, and clicking a swatch opens a colour dialog. An offset pad drives a 25 ms
 * timer that moves the floor textures while the mouse is held down; lock buttons hold an axis
 * still, and zoom buttons scale the floor textures. A stepped slider sets the wall texture scale,
 * and a height edit and a hide button act on the selected room's walls.
 */
#include "forms/frmPropertiesTexture.h"

#include "app/ProgramFolder.h"
#include "decoration/TexturePaths.h"
#include "forms/EditorLook.h"
#include "forms/LibraryLook.h"
#include "forms/SketchLook.h"
#include "forms/frmLibraryTextures.h"
#include "model/DocumentValues.h"
#include "skins/Skins.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmPropertiesTexture* frmPropertiesTexture = nullptr;

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 360;
// Each texture column: the preview and, beside it, the tint swatch.
constexpr int kPreview = 50, kSwatch = 18, kColumnStep = 76;
// Font colours for the wall height edit when it is disabled and when it is enabled.
constexpr TColor kHeightDisabled = 0xA1A19E;
constexpr TColor kHeightEnabled = 0x81817E;

// An 80 by 16 label in the sketch label colour.
TLabel* PanelLabel(TForm* form, TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(form, parent, name, left, top, 80, 16);
  l->SetCaption(text);
  l->Font()->SetColor(sketchlook::kLabel);
  return l;
}

// A text button of any size; its hint is shown only when one is given.
TImageButtonRyn* PanelButton(TForm* form, TWinControl* parent, const String& name, const String& text, int left,
                           int top, int width, int height, const String& hint) {
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, top, width, height);
  b->SetAutoSize(true);
  b->SetStateImage(SketchTextButtonStrip(text, width, height).get());
  b->SetHint(hint);
  b->SetShowHint(!hint.empty());
  return b;
}

// A button showing one of the skins' pictures in the editor's tool style.
TImageButtonRyn* PictureButton(TForm* form, TWinControl* parent, const String& name, skins::Glyph picture, int left,
                               int top, int size, const String& hint) {
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, top, size, size);
  b->SetAutoSize(true);
  b->SetStateImage(skins::editorToolStrip(picture, {size, size}).get());
  b->SetHint(hint);
  b->SetShowHint(!hint.empty());
  return b;
}

// Fills a panel made by the caller, so the track takes the host's size and the indicator is a
// square as tall as the host.
std::unique_ptr<uScrollBar> AddSlider(TForm* form, TPanel* host, const String& name) {
  host->SetBevelOuter(bvNone);
  host->SetColor(sketchlook::kWindow);
  auto* track = Make<TImage>(form, host, "Image" + name, 0, 0, host->Width(), host->Height());
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(true).get());
  auto* indicator = Make<TImageButtonRyn>(form, host, "ImageButton" + name, 0, 0, host->Height(), host->Height());
  indicator->SetAutoSize(true);
  indicator->SetStateImage(SliderIndicatorStrip(host->Height(), host->Height()).get());
  auto bar = std::make_unique<uScrollBar>(host, track, indicator);
  bar->SetHorizontal(true);
  return bar;
}

// Built by appending: GCC 12 at -O3 reports a false overlap (-Wrestrict, GCC
// bug 105651) when a literal is put before a temporary string with "+".
std::string ZoomTimesText(float scale) {
  // Gives "x" followed by ShortNumber of the scale, and is used for the wall zoom caption.
  std::string text = "x";
  text += ShortNumber(scale);
  return text;
}

}  // namespace

TfrmPropertiesTexture::TfrmPropertiesTexture(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmPropertiesTexture", "Room properties", kWidth, kHeight) {
  BuildTextures();
  BuildOffsetPad();
  BuildWallControls();
  // Both set, then one click each: both axes start unlocked.
  locks_ = {true, true};
  BtnLockXClick(BtnLockX);
  BtnLockYClick(BtnLockY);
  // The timer stays off until the mouse is pressed on the offset pad; each tick then moves the
  // floor textures once.
  offsetTimer_ = new TTimer(this);
  offsetTimer_->SetInterval(25);
  offsetTimer_->SetEnabled(false);
  offsetTimer_->OnTimer = Method(this, &TfrmPropertiesTexture::OffsetTimerTick);
  // Used only when no ColorDialog has been supplied.
  ownDialog_ = new TColorDialog(this);
  // The bar is placed at 0.5 before OnChange is attached, so this starting position is not sent to
  // SetWallTextureScale.
  zoomBar_->SetPositionQuiet(0.5f);
  zoomBar_->OnChange = [this](float v) { ZoomMoved(v); };
  OnShow = Method(this, &TfrmPropertiesTexture::FormShow);
  FinishBuilding();
}

TfrmPropertiesTexture::~TfrmPropertiesTexture() {
  // Stops the timer before the scroll bars are released, so no tick fires during teardown.
  if (offsetTimer_) offsetTimer_->SetEnabled(false);
  zoomBar_.reset();
  reflectionBar_.reset();
}

void TfrmPropertiesTexture::BuildTextures() {
  TPanel* c = PanelProperties;
  // Each column pairs its texts with member pointers to the image and swatch fields it fills, so
  // one loop builds all three columns.
  const struct {
    const char* label;
    const char* preview;
    const char* swatch;
    const char* hint;
    const char* swatchHint;
    TImage* TfrmPropertiesTexture::*image;
    TPanel* TfrmPropertiesTexture::*panel;
  } columns[3] = {
      {"Floor", "TexturePreview", "PanelFloorColor", "Floor texture", "Texture floor tint",
       &TfrmPropertiesTexture::TexturePreview, &TfrmPropertiesTexture::PanelFloorColor},
      {"Wall", "TexturePreview2", "PanelWallColor", "Wall texture", "Texture wall tint",
       &TfrmPropertiesTexture::TexturePreview2, &TfrmPropertiesTexture::PanelWallColor},
      {"Outer wall", "TexturePreview3", "PanelPerimColor", "Outer wall texture", "Texture outer wall tint",
       &TfrmPropertiesTexture::TexturePreview3, &TfrmPropertiesTexture::PanelPerimColor},
  };
  for (int i = 0; i < 3; ++i) {
    // Columns start at x = 10, 86 and 162, and each swatch sits 54 pixels to the right of its
    // preview.
    const int x = 10 + i * kColumnStep;
    PanelLabel(this, c, String("Label") + columns[i].preview, columns[i].label, x, 8);
    auto* image = Make<TImage>(this, c, columns[i].preview, x, 26, kPreview, kPreview);
    image->SetStretch(true);
    image->SetCursor(crHandPoint);
    image->SetHint(columns[i].hint);
    image->SetShowHint(true);
    // Tag 0, 1 or 2 is the column that TexturePreviewClick and PanelColorClick pass to Model.
    image->SetTag(i);
    image->Picture()->Assign(DefaultCategoryPicture(kPreview).get());
    image->OnClick = Method(this, &TfrmPropertiesTexture::TexturePreviewClick);
    this->*columns[i].image = image;
    auto* swatch = Make<TPanel>(this, c, columns[i].swatch, x + kPreview + 4, 26, kSwatch, kSwatch);
    swatch->SetBevelOuter(bvNone);
    swatch->SetColor(clWhite);
    swatch->SetCursor(crHandPoint);
    swatch->SetHint(columns[i].swatchHint);
    swatch->SetShowHint(true);
    swatch->SetTag(i);
    swatch->OnClick = Method(this, &TfrmPropertiesTexture::PanelColorClick);
    this->*columns[i].panel = swatch;
  }
}

void TfrmPropertiesTexture::BuildOffsetPad() {
  TPanel* c = PanelProperties;
  PanelLabel(this, c, "LabelOffset", "Offset", 10, 86);
  PanelOffsetControl = Make<TPanel>(this, c, "PanelOffsetControl", 10, 104, 90, 90);
  PanelOffsetControl->SetBevelOuter(bvNone);
  PanelOffsetControl->SetColor(sketchlook::kWindow);
  PanelOffsetControl->SetHint("Texture offset");
  PanelOffsetControl->SetShowHint(true);
  // The 50-pixel pad sits in the middle of the 90 by 90 panel. The four 16-pixel arrows at 2 and
  // 72 have no click handlers and only show the direction of movement.
  BtnOffset = PictureButton(this, PanelOffsetControl, "BtnOffset", skins::Glyph::OffsetPad, 20, 20, 50, "Texture offset");
  BtnOffset->OnMouseDown = Method(this, &TfrmPropertiesTexture::OffsetMouseDown);
  BtnOffset->OnMouseMove = Method(this, &TfrmPropertiesTexture::OffsetMouseMove);
  BtnOffset->OnMouseUp = Method(this, &TfrmPropertiesTexture::OffsetMouseUp);
  OffsetUpArrow = PictureButton(this, PanelOffsetControl, "OffsetUpArrow", skins::Glyph::OffsetUp, 37, 2, 16, "");
  OffsetDownArrow =
      PictureButton(this, PanelOffsetControl, "OffsetDownArrow", skins::Glyph::OffsetDown, 37, 72, 16, "");
  OffsetLeftArrow =
      PictureButton(this, PanelOffsetControl, "OffsetLeftArrow", skins::Glyph::OffsetLeft, 2, 37, 16, "");
  OffsetRightArrow =
      PictureButton(this, PanelOffsetControl, "OffsetRightArrow", skins::Glyph::OffsetRight, 72, 37, 16, "");
  BtnLockX = PictureButton(this, c, "BtnLockX", skins::Glyph::LockX, 112, 110, 26, "Prevent change X offset");
  BtnLockX->OnClick = Method(this, &TfrmPropertiesTexture::BtnLockXClick);
  BtnLockY = PictureButton(this, c, "BtnLockY", skins::Glyph::LockY, 112, 142, 26, "Prevent change Y axis");
  BtnLockY->OnClick = Method(this, &TfrmPropertiesTexture::BtnLockYClick);
  BtnZoomIn = PictureButton(this, c, "BtnZoomIn", skins::Glyph::ZoomIn, 150, 110, 26, "Zoom in");
  BtnZoomIn->OnClick = Method(this, &TfrmPropertiesTexture::BtnZoomInClick);
  BtnZoomOut = PictureButton(this, c, "BtnZoomOut", skins::Glyph::ZoomOut, 150, 142, 26, "Zoom out");
  BtnZoomOut->OnClick = Method(this, &TfrmPropertiesTexture::BtnZoomOutClick);
}

void TfrmPropertiesTexture::BuildWallControls() {
  TPanel* c = PanelProperties;
  PanelLabel(this, c, "LabelReflection", "Reflection", 10, 200);
  PanelFRBar = Make<TPanel>(this, c, "PanelFRBar", 10, 218, 200, 14);
  PanelFRBar->SetHint("Floor reflection");
  PanelFRBar->SetShowHint(true);
  reflectionBar_ = AddSlider(this, PanelFRBar, "FRBar");
  PanelLabel(this, c, "LabelWallZoom", "Wall zoom", 10, 238);
  ZoomBarPanel = Make<TPanel>(this, c, "ZoomBarPanel", 10, 256, 160, 14);
  zoomBar_ = AddSlider(this, ZoomBarPanel, "ZoomBar");
  LabelZoomTimes = PanelLabel(this, c, "LabelZoomTimes", "x1", 178, 254);
  PanelLabel(this, c, "LabelHeight", "Height", 10, 282);
  EditRoomWallHeight = Make<TEdit>(this, c, "EditRoomWallHeight", 60, 280, 60, 22);
  // A typed height is taken when the edit loses focus or when Enter is released.
  EditRoomWallHeight->OnExit = Method(this, &TfrmPropertiesTexture::EditRoomWallHeightExit);
  EditRoomWallHeight->OnKeyUp = Method(this, &TfrmPropertiesTexture::EditRoomWallHeightKeyUp);
  LabelHUnit = PanelLabel(this, c, "LabelHUnit", "", 126, 282);
  LabelHUnit->SetWidth(36);
  BtnHideWall = PanelButton(this, c, "BtnHideWall", "Hide", 170, 278, 56, 24, "Hide room walls");
  BtnHideWall->OnClick = Method(this, &TfrmPropertiesTexture::BtnHideWallClick);
}

void TfrmPropertiesTexture::FormShow(TObject*) {
  UpdateHideWallsButton();
  ShowRoomWallHeight();
}

void TfrmPropertiesTexture::UpdateHideWallsButton() {
  // A missing callback gives room -1. Only room 0 disables the button.
  const int room = Model.SelectedRoom ? Model.SelectedRoom() : -1;
  if (room == 0)
    BtnHideWall->SetState(BSDisabled);
  else
    BtnHideWall->SetState(Model.SelectedHidesWalls && Model.SelectedHidesWalls() ? BSSelected : BSNormal);
}

void TfrmPropertiesTexture::ShowRoomWallHeight() {
  const LengthUnit& unit = UnitAt(UnitIndex);
  LabelHUnit->SetCaption(unit.name);
  // The unit caption is always updated. Without rooms, the edit keeps its previous state and text.
  if (!Model.HasRooms || !Model.HasRooms()) return;
  const int room = Model.SelectedRoom ? Model.SelectedRoom() : -1;
  if (room == 0) {
    EditRoomWallHeight->SetEnabled(false);
    EditRoomWallHeight->SetText("");
    EditRoomWallHeight->Font()->SetColor(kHeightDisabled);
    return;
  }
  EditRoomWallHeight->SetEnabled(true);
  EditRoomWallHeight->Font()->SetColor(kHeightEnabled);
  // Only a room above 0 reads its height; room -1 shows 0. The value is shown as centimetres times
  // the unit factor, so 250 cm with a factor of 0.01 shows as ShortNumber(2.5).
  wallHeightCm_ = room > 0 && Model.SelectedWallHeightCm ? Model.SelectedWallHeightCm() : 0.0f;
  EditRoomWallHeight->SetText(ShortNumber(wallHeightCm_ * unit.factor));
}

// Shows a scale set elsewhere, placing the bar with SetPositionQuiet at WallZoomPosition(scale).
void TfrmPropertiesTexture::SetWallZoomLabel(float scale) {
  LabelZoomTimes->SetCaption(ZoomTimesText(scale));
  zoomBar_->SetPositionQuiet(WallZoomPosition(scale));
}

void TfrmPropertiesTexture::ZoomMoved(float v) {
  // Snaps the bar to whole steps at m / 7. For example, step 7 sits at 1.0 and step 3 at about
  // 0.43. The scale then comes from the step, not from the raw position.
  const int m = WallZoomStep(v);
  zoomBar_->SetPositionQuiet(static_cast<float>(m) / 7.0f);
  const float scale = WallZoomScale(m);
  LabelZoomTimes->SetCaption(ZoomTimesText(scale));
  if (Model.SetWallTextureScale) Model.SetWallTextureScale(scale);
}

void TfrmPropertiesTexture::ShowLocks() {
  BtnLockX->SetState(locks_.x ? BSSelected : BSNormal);
  BtnLockY->SetState(locks_.y ? BSSelected : BSNormal);
  // A locked axis shows its lock selected and its two arrows disabled.
  for (auto* a : {OffsetLeftArrow, OffsetRightArrow}) a->SetState(locks_.x ? BSDisabled : BSNormal);
  for (auto* a : {OffsetUpArrow, OffsetDownArrow}) a->SetState(locks_.y ? BSDisabled : BSNormal);
}

void TfrmPropertiesTexture::BtnLockXClick(TObject*) {
  locks_ = ClickLock(locks_, true);
  ShowLocks();
}

void TfrmPropertiesTexture::BtnLockYClick(TObject*) {
  locks_ = ClickLock(locks_, false);
  ShowLocks();
}

bool TfrmPropertiesTexture::OffsetTimerRunning() const { return offsetTimer_ && offsetTimer_->Enabled(); }

void TfrmPropertiesTexture::OffsetMouseDown(TObject* Sender, TMouseButton, TShiftState Shift, int X, int Y) {
  offsetTimer_->SetEnabled(true);
  // Reuses the move handler so the press point sets the starting speed before the first tick.
  OffsetMouseMove(Sender, Shift, X, Y);
}

void TfrmPropertiesTexture::OffsetMouseMove(TObject*, TShiftState, int X, int Y) {
  // Speeds are cleared first, so leaving the pad, or moving while the timer is off, stops the
  // movement.
  speedX_ = speedY_ = 0;
  if (!OffsetTimerRunning()) return;
  const int w = BtnOffset->Width(), h = BtnOffset->Height();
  if (!(X > 0 && X < w && Y > 0 && Y < h)) return;
  // A locked axis keeps a speed of 0. Otherwise the sign of PadSpeed decides which arrow shows
  // selected.
  auto axis = [](bool locked, int pos, int size, TImageButtonRyn* towardLow, TImageButtonRyn* towardHigh,
                 float& speed) {
    if (locked) {
      towardLow->SetState(BSDisabled);
      towardHigh->SetState(BSDisabled);
      return;
    }
    speed = PadSpeed(pos, size);
    towardHigh->SetState(speed > 0 ? BSSelected : BSNormal);
    towardLow->SetState(speed < 0 ? BSSelected : BSNormal);
  };
  axis(locks_.x, X, w, OffsetLeftArrow, OffsetRightArrow, speedX_);
  axis(locks_.y, Y, h, OffsetUpArrow, OffsetDownArrow, speedY_);
}

void TfrmPropertiesTexture::OffsetMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  offsetTimer_->SetEnabled(false);
  speedX_ = speedY_ = 0;
  // Only unlocked arrows go back to normal; locked ones stay disabled.
  if (!locks_.x)
    for (auto* a : {OffsetLeftArrow, OffsetRightArrow}) a->SetState(BSNormal);
  if (!locks_.y)
    for (auto* a : {OffsetUpArrow, OffsetDownArrow}) a->SetState(BSNormal);
}

void TfrmPropertiesTexture::OffsetTimerTick(TObject*) {
  // Passes the Y speed first, then the X speed, once per 25 ms tick.
  if (Model.MoveFloorTextures) Model.MoveFloorTextures(speedY_, speedX_);
}

void TfrmPropertiesTexture::BtnZoomInClick(TObject*) {
  // 0.8 and 1.25 are reciprocals, so one zoom in followed by one zoom out returns to the same
  // scale.
  if (Model.ScaleFloorTextures) Model.ScaleFloorTextures(0.8f);
}

void TfrmPropertiesTexture::BtnZoomOutClick(TObject*) {
  if (Model.ScaleFloorTextures) Model.ScaleFloorTextures(1.25f);
}

void TfrmPropertiesTexture::TexturePreviewClick(TObject* Sender) {
  auto* preview = dynamic_cast<TImage*>(Sender);
  // A supplied Library is preferred over the global library form.
  TfrmLibraryTextures* library = Library ? Library : frmLibraryTextures;
  if (!preview || !library) return;
  const int which = preview->Tag();
  Hide();
  library->SetImportDisabled(false);
  // Column 0 opens the floor thumbnails, and both wall columns open the wall thumbnails.
  library->ShowFolder(LibraryThumbsFolder(ProgramFolder(), which == 0 ? DataLibrary::Floors : DataLibrary::Walls),
                      Top(), Left());
  if (library->Grid())
    library->Grid()->OnSelect = [this, which](const std::string& path) {
      if (Model.SetTexture) Model.SetTexture(which, path);
    };
}

void TfrmPropertiesTexture::PanelColorClick(TObject* Sender) {
  auto* swatch = dynamic_cast<TPanel*>(Sender);
  if (!swatch) return;
  const int which = swatch->Tag();
  TColorDialog* dialog = ColorDialog ? ColorDialog : ownDialog_;
  // The dialog opens on the current tint, or on white without a Tint callback. If the dialog is
  // cancelled, the swatch and tint are left unchanged.
  Vec3 tint = Model.Tint ? Model.Tint(which) : Vec3{1, 1, 1};
  dialog->SetColor(static_cast<TColor>(Vec3ToColor(tint)));
  if (!dialog->Execute()) return;
  swatch->SetColor(dialog->Color());
  if (Model.SetTint) Model.SetTint(which, ColorToVec3(static_cast<std::uint32_t>(dialog->Color())));
}

void TfrmPropertiesTexture::TakeTypedHeight() {
  // RoomWallHeightAfterTyping is given the text, the unit factor and the previous height, and its
  // result becomes the stored height.
  wallHeightCm_ = RoomWallHeightAfterTyping(EditRoomWallHeight->Text().c_str(),
                                            static_cast<float>(UnitAt(UnitIndex).factor), wallHeightCm_);
  if (Model.SetSelectedWallHeightCm) Model.SetSelectedWallHeightCm(wallHeightCm_);
  ShowRoomWallHeight();
  if (Model.WallsChanged) Model.WallsChanged();
}

void TfrmPropertiesTexture::EditRoomWallHeightExit(TObject*) { TakeTypedHeight(); }

void TfrmPropertiesTexture::EditRoomWallHeightKeyUp(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) TakeTypedHeight();
}

void TfrmPropertiesTexture::BtnHideWallClick(TObject*) {
  // A missing query counts as not hiding, so the click asks for the walls to be hidden.
  const bool hide = !(Model.SelectedHidesWalls && Model.SelectedHidesWalls());
  if (Model.SetHideWallsSelected) Model.SetHideWallsSelected(hide);
  UpdateHideWallsButton();
  if (Model.WallsChanged) Model.WallsChanged();
}
