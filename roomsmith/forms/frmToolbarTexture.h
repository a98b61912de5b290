// The decoration toolbar ("Tools"): nine tool buttons of which the last
// clicked is the tool, zoom buttons, the two snap switches (kept and shown
// only), illumination mode and the show-illumination and wall-length
// switches. Every tool change goes to the decoration controller.
#pragma once

#include <array>
#include <functional>

#include "controls/ImageButtonRyn.h"
#include "forms/DecorationPanel.h"

class TfrmLibraryFurnitures;

// What the toolbar asks of the decoration controller.
struct DecorationToolbarActions {
  std::function<void(int tool)> OnToolbarAction;
  // The pending new opening, furniture item and stair are dropped.
  std::function<void()> DiscardPending;
  std::function<void()> OnWindowsButton, OnDoorsButton, OnFurnituresButton, OnStairsButton;
  std::function<void()> ZoomIn, ZoomOut, ZoomReset;
  std::function<void(bool on)> SetIlluminationMode;
  std::function<void(bool on)> SetShowIllumination;
  std::function<void(bool on)> SetShowWallLengths;
};

// Collapses like the property panels; hiding it marks the main window's
// toolbar button instead.
class TfrmToolbarTexture : public TDecorationPanel {
 public:
  enum Tool { ToolSelect, ToolDelete, ToolWindows, ToolDoors, ToolFurnitures, ToolRotate, ToolFlipH, ToolFlipV,
              ToolStairs, kToolCount };

  explicit TfrmToolbarTexture(TComponent* AOwner);

  DecorationToolbarActions Actions;
  // Hidden on every tool change but the furniture tool (the program's one
  // unless set).
  TfrmLibraryFurnitures* FurnitureLibrary = nullptr;
  // The main window's toolbar button is selected when the toolbar hides itself.
  std::function<void()> OnToolbarHidden;

  void SelectTool(TObject* Sender);
  void SetTool(TObject* Sender);
  void HighlightTool(int index);
  void SetShowIlluminationButton(bool on);
  int GetTool() const { return tool_; }
  TImageButtonRyn* ToolButton(int index) const { return tools_[static_cast<std::size_t>(index)]; }

  bool SnapToFurniture() const { return snapFurniture_; }
  bool SnapToWalls() const { return snapWalls_; }
  bool IlluminationMode() const { return illuminationMode_; }
  bool ShowIllumination() const { return showIllumination_; }

  void BtnWindowsClick(TObject* Sender);
  void BtnDoorsClick(TObject* Sender);
  void BtnFurnituresClick(TObject* Sender);
  void BtnStairsClick(TObject* Sender);
  void BtnZoomPlusClick(TObject* Sender);
  void BtnZoomMinusClick(TObject* Sender);
  void BtnZoomCheckClick(TObject* Sender);
  void BtnImanClick(TObject* Sender);
  void BtnCollisionClick(TObject* Sender);
  void BtnEditLightModeClick(TObject* Sender);
  void BtnViewLightsClick(TObject* Sender);
  void BtnViewAllCotesClick(TObject* Sender);

  TImageButtonRyn* BtnSelect = nullptr;
  TImageButtonRyn* BtnDelete = nullptr;
  TImageButtonRyn* BtnWindows = nullptr;
  TImageButtonRyn* BtnDoors = nullptr;
  TImageButtonRyn* BtnFurnitures = nullptr;
  TImageButtonRyn* BtnRotate = nullptr;
  TImageButtonRyn* BtnFlipH = nullptr;
  TImageButtonRyn* BtnFlipV = nullptr;
  TImageButtonRyn* BtnStairs = nullptr;
  TImageButtonRyn* BtnZoomPlus = nullptr;
  TImageButtonRyn* BtnZoomMinus = nullptr;
  TImageButtonRyn* BtnZoomCheck = nullptr;
  TImageButtonRyn* BtnIman = nullptr;
  TImageButtonRyn* BtnCollision = nullptr;
  TImageButtonRyn* BtnEditLightMode = nullptr;
  TImageButtonRyn* BtnViewLights = nullptr;
  TImageButtonRyn* BtnViewAllCotes = nullptr;

 private:
  void BuildButtons();

  std::array<TImageButtonRyn*, kToolCount> tools_{};
  int tool_ = -1;
  bool snapFurniture_ = false, snapWalls_ = false, illuminationMode_ = false, showIllumination_ = false;
  TButtonStateRyn viewLightsBefore_ = BSNormal;
};

extern TfrmToolbarTexture* frmToolbarTexture;
