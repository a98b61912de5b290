// "Window properties": the property panel of the selected doors and
// windows, with their hinge and opening sides, one or two wings, height,
// width, distance from the floor and style. The same panel serves doors,
// narrower and without the distance from the floor.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "decoration/ObjInWall.h"
#include "forms/DecorationPanel.h"
#include "forms/EditedDecoration.h"

namespace ryn::roomsmith {

// What the panel shows of a selection of openings. Absent values differ
// among the selected openings (or nothing is selected).
struct OpeningPanelValues {
  bool windowMode = true;
  bool anySelected = false;
  std::optional<bool> twoWings, flipRight, flipUp;
  std::optional<float> height, halfWidth, raising;
  std::string style;  // empty when they differ
};
// The selected openings' common values; with nothing selected the mode
// follows what the user works on (doors for the door tool).
OpeningPanelValues ReadOpeningSelection(const uSetObjInWall& openings, int selectionKind);

}  // namespace ryn::roomsmith

class TfrmPropertiesWinDoor : public TDecorationPanel {
 public:
  explicit TfrmPropertiesWinDoor(TComponent* AOwner);

  // The plan whose openings the panel edits; none while there is no plan.
  void SetDecoration(ryn::roomsmith::EditedDecoration* decoration) { decoration_ = decoration; }
  // Reads the selected openings of the plan into the controls.
  void ShowSelection();
  // A style picked in the texture library for the selected openings.
  void StylePicked(const String& path);
  bool WindowMode() const { return windowMode_; }

  // The texture library window, opened on a folder at the panel's place;
  // the picked picture comes back through StylePicked.
  std::function<void(const String& folder, int left, int top)> OpenStyleLibrary;

  void RadioFlipRightClick(TObject* Sender);
  void RadioFlipLeftClick(TObject* Sender);
  void RadioFlipUpClick(TObject* Sender);
  void RadioFlipDownClick(TObject* Sender);
  void RadioOneWingClick(TObject* Sender);
  void RadioTwoWingsClick(TObject* Sender);
  void EditHeightExit(TObject* Sender);
  void EditWidthExit(TObject* Sender);
  void EditRaisingExit(TObject* Sender);
  void ImageStyleClick(TObject* Sender);

  TLabel* LabelKind = nullptr;
  TImage* ImageStyle = nullptr;
  TImageButtonRyn* RadioFlipRight = nullptr;
  TImageButtonRyn* RadioFlipLeft = nullptr;
  TImageButtonRyn* RadioFlipUp = nullptr;
  TImageButtonRyn* RadioFlipDown = nullptr;
  TImageButtonRyn* RadioOneWing = nullptr;
  TImageButtonRyn* RadioTwoWings = nullptr;
  TEdit* EditHeight = nullptr;
  TEdit* EditWidth = nullptr;
  TEdit* EditRaising = nullptr;
  TLabel* LabelUnitHeight = nullptr;
  TLabel* LabelUnitWidth = nullptr;
  TLabel* LabelUnitRaising = nullptr;
  TImage* ImageWindowSizes = nullptr;
  TImage* ImageDoorSizes = nullptr;

  static constexpr int kWindowWidth = 545;
  static constexpr int kDoorWidth = 465;

 private:
  void BuildControls();
  void SetWindowMode(bool window);
  void ShowPair(TImageButtonRyn* first, TImageButtonRyn* second, const std::optional<bool>& firstChosen);
  void ShowStyle(const std::string& path);
  void AfterEdit();
  std::vector<float> WallHeights() const;
  ryn::roomsmith::uSetObjInWall* Openings() const;
  double Unit() const;

  ryn::roomsmith::EditedDecoration* decoration_ = nullptr;
  bool windowMode_ = true;
  // What the edits show, in cm (negative: nothing shown).
  float shownHeight_ = -1, shownWidth_ = -1, shownRaising_ = -1;
  std::string style_;
};
