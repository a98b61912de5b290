// "Room properties": floor, wall and outer wall textures of the selected
// rooms with their tints, the floor texture's offset pad and zoom, the wall
// texture's zoom, the room's wall height and whether its walls are hidden.
// The controller fills the previews and swatches; the panel's handlers
// write the user's changes through the model below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "forms/DecorationPanel.h"
#include "forms/PanelRules.h"
#include "model/Helpers.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"
#include "views/ScrollBar.h"

class TfrmLibraryTextures;

// What the panel reads and writes of the room set, through the controller.
struct RoomPanelModel {
  std::function<bool()> HasRooms;
  // -1 none, 0 the ground outside the rooms.
  std::function<int()> SelectedRoom;
  std::function<float()> SelectedWallHeightCm;
  std::function<void(float cm)> SetSelectedWallHeightCm;
  std::function<bool()> SelectedHidesWalls;
  // Every selected room.
  std::function<void(bool hide)> SetHideWallsSelected;
  // Room state refreshed, walls rebuilt, plan repainted.
  std::function<void()> WallsChanged;
  std::function<void(float dy, float dx)> MoveFloorTextures;
  std::function<void(float factor)> ScaleFloorTextures;
  std::function<void(float scale)> SetWallTextureScale;
  // Tints: 0 floor, 1 wall, 2 outer wall.
  std::function<ryn::roomsmith::Vec3(int which)> Tint;
  std::function<void(int which, const ryn::roomsmith::Vec3& tint)> SetTint;
  // Textures picked in the library: 0 floor, 1 wall, 2 outer wall.
  std::function<void(int which, const std::string& path)> SetTexture;
};

class TfrmPropertiesTexture : public TDecorationPanel {
 public:
  explicit TfrmPropertiesTexture(TComponent* AOwner);
  ~TfrmPropertiesTexture() override;

  RoomPanelModel Model;
  int UnitIndex = 0;  // the preferences' length unit
  TfrmLibraryTextures* Library = nullptr;  // the program's one unless set
  TColorDialog* ColorDialog = nullptr;     // the panel's own unless set

  void UpdateHideWallsButton();
  void ShowRoomWallHeight();
  void SetWallZoomLabel(float scale);

  ryn::roomsmith::OffsetLocks Locks() const { return locks_; }
  float SpeedX() const { return speedX_; }
  float SpeedY() const { return speedY_; }
  bool OffsetTimerRunning() const;
  // One tick of the offset timer.
  void OffsetTimerTick(TObject* Sender);
  uScrollBar* ZoomBar() const { return zoomBar_.get(); }
  uScrollBar* ReflectionBar() const { return reflectionBar_.get(); }
  float WallHeightCm() const { return wallHeightCm_; }

  void FormShow(TObject* Sender);
  void BtnLockXClick(TObject* Sender);
  void BtnLockYClick(TObject* Sender);
  void OffsetMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OffsetMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OffsetMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BtnZoomInClick(TObject* Sender);
  void BtnZoomOutClick(TObject* Sender);
  void TexturePreviewClick(TObject* Sender);
  void PanelColorClick(TObject* Sender);
  void EditRoomWallHeightExit(TObject* Sender);
  void EditRoomWallHeightKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void BtnHideWallClick(TObject* Sender);

  TImage* TexturePreview = nullptr;
  TImage* TexturePreview2 = nullptr;
  TImage* TexturePreview3 = nullptr;
  TPanel* PanelFloorColor = nullptr;
  TPanel* PanelWallColor = nullptr;
  TPanel* PanelPerimColor = nullptr;
  TPanel* PanelOffsetControl = nullptr;
  TImageButtonRyn* BtnOffset = nullptr;
  TImageButtonRyn* OffsetLeftArrow = nullptr;
  TImageButtonRyn* OffsetRightArrow = nullptr;
  TImageButtonRyn* OffsetUpArrow = nullptr;
  TImageButtonRyn* OffsetDownArrow = nullptr;
  TImageButtonRyn* BtnLockX = nullptr;
  TImageButtonRyn* BtnLockY = nullptr;
  TImageButtonRyn* BtnZoomIn = nullptr;
  TImageButtonRyn* BtnZoomOut = nullptr;
  TImageButtonRyn* BtnHideWall = nullptr;
  TPanel* PanelFRBar = nullptr;
  TPanel* ZoomBarPanel = nullptr;
  TLabel* LabelZoomTimes = nullptr;
  TEdit* EditRoomWallHeight = nullptr;
  TLabel* LabelHUnit = nullptr;

 private:
  void BuildTextures();
  void BuildOffsetPad();
  void BuildWallControls();
  void ShowLocks();
  void ZoomMoved(float v);
  void TakeTypedHeight();

  ryn::roomsmith::OffsetLocks locks_;
  float speedX_ = 0, speedY_ = 0;
  float wallHeightCm_ = 0;
  TTimer* offsetTimer_ = nullptr;
  TColorDialog* ownDialog_ = nullptr;
  std::unique_ptr<uScrollBar> reflectionBar_;
  std::unique_ptr<uScrollBar> zoomBar_;
};

extern TfrmPropertiesTexture* frmPropertiesTexture;
