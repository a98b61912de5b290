// File, picture and colour dialogs and message boxes, all behind one dialog
// service so that tests can answer them from a script.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/MessageBox.h"

enum TOpenOption : unsigned {
  ofOverwritePrompt = 1,
  ofAllowMultiSelect = 2,
  ofFileMustExist = 4,
  ofPathMustExist = 8,
  ofHideReadOnly = 16
};
using TOpenOptions = unsigned;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  const String& FileName() const { return fileName_; }
  void SetFileName(const String& value) { fileName_ = value; }
  // "Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*": description and patterns in turn.
  const String& Filter() const { return filter_; }
  void SetFilter(const String& value) { filter_ = value; }
  // 1-based, as the VCL counts.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int value) { filterIndex_ = value; }
  const String& InitialDir() const { return initialDir_; }
  void SetInitialDir(const String& value) { initialDir_ = value; }
  const String& Title() const { return title_; }
  void SetTitle(const String& value) { title_ = value; }
  const String& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const String& value) { defaultExt_ = value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  // Every chosen file; FileName is the first.
  TStringList* Files() { return &files_; }

  bool IsSaveDialog() const { return save_; }
  bool IsPictureDialog() const { return picture_; }

  // True when the user chose a file; FileName and Files then hold the choice
  // (a save dialog's named as ChosenFileName says, and offered first as
  // OfferedFileName says).
  virtual bool Execute();

 protected:
  TOpenDialog(TComponent* AOwner, bool save, bool picture);

 private:
  String fileName_;
  String filter_;
  int filterIndex_ = 1;
  String initialDir_;
  String title_;
  String defaultExt_;
  TOpenOptions options_ = 0;
  TStringList files_;
  bool save_ = false;
  bool picture_ = false;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner, true, false) {}

 protected:
  TSaveDialog(TComponent* AOwner, bool picture) : TOpenDialog(AOwner, true, picture) {}
};

class TOpenPictureDialog : public TOpenDialog {
 public:
  explicit TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner, false, true) {}
};

class TSavePictureDialog : public TSaveDialog {
 public:
  explicit TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner, true) {}
};

// A save dialog's file name follows the filter chosen in it (filterIndex
// counts from 1, as FilterIndex does), so that a file is never written under
// the extension of another format than the one chosen.
// The name the dialog offers: an extension the filter does not name gives
// way to the filter's own.
String OfferedFileName(const String& name, const String& filter, int filterIndex, const String& defaultExt);
// The name the user chose: kept when the filter names it, otherwise the
// filter's extension is added (defaultExt when the filter names it, else its
// first pattern's). A filter that names any file adds defaultExt to a name
// without an extension only.
String ChosenFileName(const String& name, const String& filter, int filterIndex, const String& defaultExt);

class TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  bool Execute();

 private:
  TColor color_ = clBlack;
};

// Where dialogs and message boxes come from. The default shows the toolkit's
// dialogs; the test harness installs one that answers from the test's script.
class TDialogService : public TMessageBoxService {
 public:
  // Fills the dialog's FileName and Files and returns true when a file was chosen.
  virtual bool ExecuteFileDialog(TOpenDialog& dialog) = 0;
  virtual bool ExecuteColorDialog(TColorDialog& dialog) = 0;
};

TDialogService* DialogService();

// File and colour dialogs and message boxes end with the program: once it
// was asked to end (Application->Terminate) every one showing is cancelled,
// and one asked for afterwards does not show; Execute then gives false, a
// message box IDCANCEL. A choice made after the end is no choice: nothing
// it would have written is written.
//
// Cancels every file, colour and message dialog showing now as the user's
// Cancel would, for a request that must come before what the user was doing
// (the updater asking the program to close). True when one was showing;
// each returns to its caller once control is back in its loop.
bool DismissDialogs();
// Whether a file, colour or message dialog shows, or was dismissed and has
// not yet returned to its caller.
bool DialogsShowing();
// Null brings back the toolkit's dialogs, message boxes included. The caller
// keeps ownership.
void SetDialogService(TDialogService* service);

void ShowMessage(const String& text);
