// "Wall properties": the outer walls of a free-standing wall group. Shows
// the wall height of the perimeter under the cursor's last hit, applies a
// typed height to every selected perimeter, picks the outer texture from
// the wall texture library and the tint of the hit perimeter.
#pragma once

#include <functional>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "forms/DecorationPanel.h"
#include "model/Helpers.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

class TfrmLibraryTextures;

// What the panel reads and writes of the perimeter set; the decoration
// controller fills it in.
struct WallPanelModel {
  std::function<float()> HitHeightCm;
  std::function<void(float cm)> SetSelectedHeightsCm;
  std::function<ryn::roomsmith::Vec3()> HitTint;
  std::function<void(const ryn::roomsmith::Vec3& tint)> SetHitTint;
};

class TfrmPropertiesWall : public TDecorationPanel {
 public:
  explicit TfrmPropertiesWall(TComponent* AOwner);

  WallPanelModel Model;
  // The preferences' length unit (0 ft., 1 cm., 2 in., 3 m.).
  int UnitIndex = 0;
  // The texture library it opens (the program's one unless set) and where
  // the picked outer texture goes.
  TfrmLibraryTextures* Library = nullptr;
  std::function<void(const std::string& texturePath)> OnOuterTexture;
  // The main window's colour dialog (the panel's own unless set).
  TColorDialog* ColorDialog = nullptr;

  void ShowSelection();
  void ShowHeight();
  void ApplyHeight();
  float ShownHeightCm() const { return heightCm_; }

  void FormShow(TObject* Sender);
  void EditWallHeightExit(TObject* Sender);
  void EditWallHeightKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void TexturePreviewClick(TObject* Sender);
  void PanelColorClick(TObject* Sender);

  TEdit* EditWallHeight = nullptr;
  TLabel* LabelHUnit = nullptr;
  TImage* TexturePreview = nullptr;
  TPanel* PanelColor = nullptr;

 private:
  void TakeTypedHeight();

  float heightCm_ = 0;
  TColorDialog* ownDialog_ = nullptr;
};

extern TfrmPropertiesWall* frmPropertiesWall;
