// "General properties": the editor's preferences dialog and the holder of
// the values the whole editor reads (length unit and grid step, wall height,
// the 2D wall-shadow options, the canvas size being edited).
#pragma once

#include <functional>
#include <memory>

#include "app/Preferences.h"
#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "forms/ModeControllers.h"
#include "model/DocumentValues.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "views/ScrollBar.h"

class TfrmProperties : public TSkinnedFormRyn2 {
 public:
  explicit TfrmProperties(TComponent* AOwner);
  ~TfrmProperties() override;

  // --- values the editor reads ----------------------------------------------
  int ContentMinWidth = 0, ContentMinHeight = 0;  // canvas units
  double CanvasWidth = 0, CanvasHeight = 0;       // canvas units
  double DrawingScale = 1;
  int UnitIndex = 0;
  double UnitFactor = 0;
  double WallHeight = 220;  // cm
  double GridStep = 0;      // cm
  float WallShadowStrength = 1.67f;
  float WallShadowLength = 1.0f;
  std::uint8_t WallShadowsOverFurniture = 1;
  std::uint8_t WallShadows = 1;
  // The plan's wall colour (0x00BBGGRR) while no decoration model keeps it.
  std::uint32_t WallColor = 0x475A93;
  // Where the tool windows stood when the preferences were read.
  ryn::roomsmith::ToolWindowPlaces Places;
  // The editing mode the dialog is shown in (canvas edits only in sketch
  // mode, shadow controls off in 3D mode).
  int Mode = 1;

  // What the rest of the editor hears: the unit changed (property panels,
  // sketch grid), the shadows or the wall colour changed (decoration redraw).
  std::function<void()> OnUnitChanged;
  std::function<void()> OnShadowsChanged;
  std::function<void(std::uint32_t colour)> OnWallColorChanged;
  // The colour dialog to start from the wall colour; the main window's.
  std::function<bool(TColor& colour)> PickColor;

  void ApplyUnit();
  String GetUnitName() const;
  void ShowShadowButtons();
  void SetWallColor(std::uint32_t colour);

  // The properties record of the document.
  ryn::roomsmith::DocumentProperties SaveProperties() const;
  void LoadProperties(const ryn::roomsmith::DocumentProperties& p);

  // The preferences of the settings store.
  ryn::roomsmith::EditorSettings CurrentSettings() const;
  void LoadSettings();
  void SaveSettings();

  // Shown modally for the main window's canvas; answers the modal result.
  int Execute(ryn::roomsmith::PreferencesRequest& request);

  // --- handlers -------------------------------------------------------------
  void FormShow(TObject* Sender);
  void BtnShadowsONClick(TObject* Sender);
  void BtnShadowsOverFurClick(TObject* Sender);
  void ColorSampleClick(TObject* Sender);
  void MetricComboUnitChange(TObject* Sender);
  void CanvasWidthExit(TObject* Sender);
  void CanvasHeightExit(TObject* Sender);
  void CanvasKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonExitClick(TObject* Sender);
  void ImageButtonHideClick(TObject* Sender);

  // --- controls -------------------------------------------------------------
  TPanel* GroupSketch = nullptr;
  TPanel* GroupBuilding = nullptr;
  TPanel* GroupInterface = nullptr;
  TLabel* LabelCanvasSize = nullptr;
  TEdit* EditCanvasWidth = nullptr;   // "CanvasWidth"
  TEdit* EditCanvasHeight = nullptr;  // "CanvasHeight"
  TLabel* LabelUnitWidth = nullptr;
  TLabel* LabelUnitHeight = nullptr;
  TPanel* ColorSample = nullptr;
  TImageButtonRyn* BtnShadowsON = nullptr;
  TImageButtonRyn* BtnShadowsOverFur = nullptr;
  TLabel* LabelShadows = nullptr;
  TLabel* LabelShadowsOverFur = nullptr;
  TLabel* LabelShadowStrength = nullptr;
  TLabel* LabelShadowLength = nullptr;
  TPanel* PanelWSSBar = nullptr;
  TPanel* PanelWSLBar = nullptr;
  TComboBox* MetricComboUnit = nullptr;
  TImageButtonRyn* ButtonExit = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  std::unique_ptr<uScrollBar> StrengthSlider;
  std::unique_ptr<uScrollBar> LengthSlider;

 private:
  void BuildSketchGroup();
  void BuildBuildingGroup();
  void BuildInterfaceGroup();
  TPanel* AddGroup(const String& name, const String& caption, int top, int height);
  TLabel* AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top);
  uScrollBar* MakeSlider(TPanel* host, const String& name);
  void ShowCanvasSize();
  void ShowUnitLabels();
  void ShadowsChanged();
};

extern TfrmProperties* frmProperties;

// Lets the main window show the dialog and read and write the preferences
// through it.
class TfrmMain;
void InstallPreferences(TfrmMain* main, TfrmProperties* properties);
