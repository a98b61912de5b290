// The source windows that show their shots in zoomable views (one, two or
// three fisheye shots, the annular shot): views, tool buttons, colour
// sliders, the busy cursor, dragging, and the way out through Cancel or the
// close question. Each window adds its project calls and its Continue.
#pragma once

#include <memory>
#include <vector>

#include "FormLook.h"
#include "controls/TrackBarMouse.h"
#include "vcl/Dialogs.h"
#include "views/ZoomView.h"

namespace ryn::stitcher {
class StitchingProject;
}


// Which colour parameter of a shot each slider edits, in the order
// Brightness, Contrast, Saturation, Gamma.
inline constexpr int kSliderParameter[4] = {1, 0, 2, 3};

// What a shot-views window is built with.
struct ShotViewsLook {
  const char* name;
  int views;                 // 1, 2 or 3
  const char* loadCaption;   // "Change" or "Load"
  const char* loadHint;
  const char* rotateHint;    // null: no rotate button
  const char* resetCaption;
  bool settings;             // "Settings" button
  bool invert;               // "Invert order" button
};

class TShotViewsForm : public TSkinnedFormRyn {
 public:
  TShotViewsForm(TComponent* AOwner, const ShotViewsLook& look);
  ~TShotViewsForm() override;

  int CurrentShot() const { return current_; }
  ryn::views::TZoomView& View(int i) { return *views_[i]; }
  int ViewCount() const { return static_cast<int>(views_.size()); }
  ryn::stitcher::StitchingProject* Project() const { return project_; }

  void ButtonZoomInClick(TObject* Sender);
  void ButtonZoomOutClick(TObject* Sender);
  void ButtonResetClick(TObject* Sender);
  void ButtonLoadClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  virtual void ButtonNextClick(TObject* Sender) = 0;
  void ButtonHelpClick(TObject* Sender);
  void SliderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void ViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ViewMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewDblClick(TObject* Sender);
  void PanelViewsResize(TObject* Sender);
  void PanelToolsQuarterResize(TObject* Sender);
  void PanelBottomResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  TPanel* PanelTop = nullptr;
  TPanel* PanelViews = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelTools = nullptr;
  TPanel* PanelToolsQuarter = nullptr;  // three views only
  TPanel* PanelSeparator = nullptr;     // two views only
  TImageButtonRyn* ButtonLoad = nullptr;
  TImageButtonRyn* ButtonRotate = nullptr;
  TImageButtonRyn* ButtonZoomIn = nullptr;
  TImageButtonRyn* ButtonZoomOut = nullptr;
  TImageButtonRyn* ButtonReset = nullptr;
  TImageButtonRyn* ButtonSettings = nullptr;
  TImageButtonRyn* ButtonInvertOrder = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TTrackBarMouse* Sliders[4] = {};
  TOpenPictureDialog* OpenPictureDialog = nullptr;
  std::vector<TPanel*> Borders;
  std::vector<TImage*> Images;

 protected:
  // --- what each window answers about its project ---
  virtual bool ShotLoaded(int shot) const = 0;
  virtual double ColorParameter(int shot, int index) const = 0;
  virtual void SetColorParameter(int shot, int index, double value) = 0;
  // Loads file into the current shot; true when the view should be redrawn.
  virtual bool LoadShot(const String& file) = 0;
  virtual String FolderSetting() const = 0;
  virtual int HelpTopic() const = 0;
  // Whether a freshly loaded shot opens at the level that fits.
  virtual bool ResetZoomAfterLoad() const { return views_.size() > 1; }

  // Takes project over and shows the window at the wizard position with every
  // view fitted.
  void Open(ryn::stitcher::StitchingProject* project);
  // Fetches shot i from the project into its view; with reset at the level
  // that fits, centred.
  void RefreshView(int shot, bool reset);
  void RefreshAll(bool reset);
  void SetCurrentShot(int shot);
  void UpdateToolButtons();
  // The project is handed on: the views let go of their pictures and the
  // window closes without asking.
  void HandOver();
  // Frees every view picture and forgets project (not deleting it).
  void ReleaseViews();
  // The window's hold on its project, for a hand-over that empties it.
  ryn::stitcher::StitchingProject*& ProjectHold() { return project_; }
  void StoreBounds();

  // Labels under the tool buttons, by button.
  TLabel* CaptionOf(TImageButtonRyn* button) const;

 private:
  void BuildViews(const ShotViewsLook& look);
  void BuildTools(const ShotViewsLook& look);
  void ShowSliders();
  int ViewOf(TObject* sender) const;
  void SetButton(TImageButtonRyn* button, bool enabled);

  std::vector<std::unique_ptr<ryn::views::TZoomView>> views_;
  std::vector<std::pair<TImageButtonRyn*, TLabel*>> captions_;
  ryn::stitcher::StitchingProject* project_ = nullptr;
  int current_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool handingOver_ = false;
};

// Runs the busy cursor for a scope.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();

 private:
  TCursor previous_;
};

// The picture filter of the source windows' dialogs.
extern const char* const kSourcePictureFilter;
