// The sketch toolbar ("Tools"): twelve tool buttons of which one is chosen,
// the grid, snapping, wall-length and guide-picture switches, and a frame
// that collapses to its caption bar.
#pragma once

#include <array>
#include <functional>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "app/Preferences.h"
#include "sketch/SketchMode.h"

class TfrmMain;

class TfrmToolbarSketch : public TSkinnedFormRyn2 {
 public:
  explicit TfrmToolbarSketch(TComponent* AOwner);

  // The sketch mode the buttons drive; may change while the window lives.
  void SetSketchMode(ryn::roomsmith::uSketchMode* sketch);
  int GetTool() const { return tool_; }
  TImageButtonRyn* ToolButton(int index) const { return tools_[static_cast<std::size_t>(index)]; }

  // The main window's "Toolbar" button is selected when the toolbar hides itself.
  std::function<void()> OnToolbarHidden;

  void SelectTool(TObject* Sender);
  void BtnZoomPlusClick(TObject* Sender);
  void BtnZoomMinusClick(TObject* Sender);
  void BtnZoomCheckClick(TObject* Sender);
  void BtnToGridClick(TObject* Sender);
  void BtnShowGridClick(TObject* Sender);
  void BtnViewAllCotesClick(TObject* Sender);
  void BtnImageGuideMenuClick(TObject* Sender);
  void ImageButtonHideClick(TObject* Sender);
  void ImageButtonCollapseClick(TObject* Sender);
  void ImageButtonUncollapseClick(TObject* Sender);

  TPanel* PanelButtons = nullptr;
  TPanel* PanelCollapsed = nullptr;
  TPanel* PanelCollapsedButtons = nullptr;
  TImageButtonRyn* BtnSelect = nullptr;
  TImageButtonRyn* BtnMove = nullptr;
  TImageButtonRyn* BtnZoomPlus = nullptr;
  TImageButtonRyn* BtnZoomMinus = nullptr;
  TImageButtonRyn* BtnDelete = nullptr;
  TImageButtonRyn* BtnZoomCheck = nullptr;
  TImageButtonRyn* BtnMoveAll = nullptr;
  TImageButtonRyn* BtnCreateWall2 = nullptr;
  TImageButtonRyn* BtnSetWallScale = nullptr;
  TImageButtonRyn* BtnExtrude = nullptr;
  TImageButtonRyn* BtnWallSplit = nullptr;
  TImageButtonRyn* BtnBiselate = nullptr;
  TImageButtonRyn* BtnToGrid = nullptr;
  TImageButtonRyn* BtnShowGrid = nullptr;
  TImageButtonRyn* BtnViewAllCotes = nullptr;
  TImageButtonRyn* BtnImageGuideMenu = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  TImageButtonRyn* ImageButtonHideCollapsed = nullptr;
  TImageButtonRyn* ImageButtonCollapse = nullptr;
  TImageButtonRyn* ImageButtonUncollapse = nullptr;

  static constexpr int kCollapsedHeight = 24;
  int ExpandedHeight() const { return expandedHeight_; }
  bool GridShown() const { return grid_ != 0; }

 protected:
  // Whoever shows the toolbar (entering the mode, the main window's
  // "Toolbar" button) shows it whole, where the user put it or else clear
  // of the main window's buttons as they stand now.
  void DoShow() override;

 private:
  void BuildFrame();
  void BuildToolButtons();
  void BuildSwitches();
  void BuildCollapsedBar();
  TImageButtonRyn* AddButton(TWinControl* parent, const String& name, int glyph, int size, int left, int top,
                             const String& hint);

  ryn::roomsmith::uSketchMode* sketch_ = nullptr;
  std::array<TImageButtonRyn*, ryn::roomsmith::kSketchToolCount> tools_{};
  int tool_ = ryn::roomsmith::toolPolywall;
  int expandedHeight_ = 0;
  int grid_ = 1;
  TBitmap guide_;
};

// The toolbar stands where the preferences put it once they are loaded, and
// its place goes back into them before they are saved.
void KeepSketchToolbarPlace(TfrmMain* main, ryn::roomsmith::ToolWindowPlaces& places, TfrmToolbarSketch* toolbar);
