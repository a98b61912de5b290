// Driving windows from GoogleTest: find controls by their names, click, hover,
// drag, press keys, type, answer modal windows and dialogs from a script, wait
// with a deadline and save screenshots.
//
// A test scripts what will open before it opens:
//   vcltest::ExpectModal("frmMessageBox", [](TForm* f) { vcltest::Click(vcltest::Find<TControl>(f, "ButtonYes")); });
//   vcltest::ExpectOpenDialog("/tmp/a.bmp");
//   form->ButtonLoadClick(nullptr);
// Scripts are used in order. A modal window or dialog with no script fails the
// test with its name and is closed (mrCancel, or the dialog cancelled), so a
// test never hangs; so does a scripted modal window still open after the
// modal deadline. Scripts left unused fail the test at its end.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
// Tests reach the toolkit's side of the class library through the harness
// where they must (a control's widget, a bitmap's pixels as an image).
#include "vcl/internal/QtControls.h"

namespace vcltest {

// --- finding ---------------------------------------------------------------
// The component of that name (without case) owned by root or by anything root
// owns or holds, searched breadth first; null when there is none.
TComponent* FindIn(TComponent* root, const String& name);
// The same among the forms; "frmMain.ButtonOk" names the form first.
TComponent* FindAnywhere(const String& path);
// Fails the test (and returns null) when missing or not a T.
template <class T>
T* Find(TComponent* root, const String& name) {
  TComponent* c = FindIn(root, name);
  T* t = dynamic_cast<T*>(c);
  if (!t) ADD_FAILURE() << (c ? "Component \"" + name + "\" is a " + c->ClassName() : "No component named \"" + name + "\"");
  return t;
}
template <class T>
T* Find(const String& path) {
  TComponent* c = FindAnywhere(path);
  T* t = dynamic_cast<T*>(c);
  if (!t) ADD_FAILURE() << (c ? "Component \"" + path + "\" is a " + c->ClassName() : "No component named \"" + path + "\"");
  return t;
}

// --- mouse -----------------------------------------------------------------
// Points are in the control's client coordinates; the default is its centre.
// The control's form must be showing. Events go through Qt's window input, so
// enter, leave, capture and double clicks behave as with a real mouse.
constexpr TPoint kCentre{-100000, -100000};
void Click(TControl* control, TPoint at = kCentre, TMouseButton button = mbLeft, TShiftState shift = {});
void DoubleClick(TControl* control, TPoint at = kCentre);
// Moves the mouse onto the control (it receives enter, then a move).
void Hover(TControl* control, TPoint at = kCentre);
// Moves the mouse off the control to the window's far corner, or off the window.
void Leave(TControl* control);
void Press(TControl* control, TPoint at = kCentre, TMouseButton button = mbLeft, TShiftState shift = {});
// With the buttons still held from Press; at may lie outside the control.
void MoveTo(TControl* control, TPoint at);
void Release(TControl* control, TPoint at = kCentre, TMouseButton button = mbLeft, TShiftState shift = {});
void Wheel(TControl* control, int delta, TPoint at = kCentre);
// The window system's time, in milliseconds, that the next mouse event
// carries. Each event moves it on by one, and a release by half a second
// more, so that clicks never make a double click by accident; setting it
// times the next events as the test needs them, however late the program
// gets to them.
unsigned long NextMouseEventTime();
void SetNextMouseEventTime(unsigned long ms);

// --- keys ------------------------------------------------------------------
// Press and release of a virtual key on the control (an edit, a form).
void Key(TWinControl* control, WORD key, TShiftState shift = {});
// The same as the keyboard delivers it to form's window while that window
// has the keys: to its focused control.
void KeyToWindow(TForm* form, WORD key, TShiftState shift = {});
void Type(TWinControl* control, const String& text);

// --- modal windows and dialogs --------------------------------------------
using ModalScript = std::function<void(TForm* form)>;
// The next modal window must be named formName; script runs once it shows.
void ExpectModal(const String& formName, ModalScript script);
// ...and is answered by setting its ModalResult.
void ExpectModal(const String& formName, TModalResult answer);
// The next dialog is an open (save) dialog; a non-empty file name chooses that
// file, an empty one cancels. check, when given, sees the dialog first.
void ExpectOpenDialog(const String& fileName, std::function<void(TOpenDialog&)> check = {});
void ExpectSaveDialog(const String& fileName, std::function<void(TOpenDialog&)> check = {});
// The next save dialog is confirmed as it opens: the user presses Save on the
// file it proposes (ProposedFile).
void ExpectSaveDialogAsProposed(std::function<void(TOpenDialog&)> check = {});
// The file the toolkit's dialog proposes for d: the folder it opens in with
// the name it offers.
String ProposedFile(const TOpenDialog& d);
// Chooses colour, or cancels with clNone.
void ExpectColorDialog(TColor colour);
// The next message box is answered with answer (IDOK, IDYES, ...); check sees
// its text, caption and MB_* flags.
void ExpectMessageBox(int answer, std::function<void(const String& text, const String& caption, int flags)> check = {});
// How long a scripted modal window may stay open after its script ran while
// the program waits on nothing; a deadline over which the program kept
// working (a run, a render) starts again, up to ten times.
void SetModalDeadline(int milliseconds);
int PendingScripts();
// Whether the dialog whose script runs now was dismissed meanwhile
// (DismissDialogs, the program's end): what its script answers then counts
// as Cancel.
bool DialogDismissed();
// Forgets the scripts not used yet and says how many there were: outside a
// test nothing ends them, and a walk that stopped early must not leave them
// to answer the next walk's windows.
int DropScripts();

// --- waiting ---------------------------------------------------------------
// Runs the event loop (and Synchronize calls) until condition holds or the
// deadline passes; returns whether it holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the event loop for a while.
void Pump(int milliseconds = 0);
// Runs step from the event loop after the current script returns: a modal
// window's loop acts on ModalResult (CloseQuery, OnClose) between the two.
void Later(std::function<void()> step, int milliseconds = 0);
// Runs step from the event loop once condition holds, looking again every
// few milliseconds from a timer rather than turning the loop itself: a
// handler further up the stack (one waiting for a modal window's answer)
// keeps its own loop turning meanwhile. Fails the test, without running
// step, when condition does not hold within timeoutMs.
void LaterWhen(std::function<bool()> condition, std::function<void()> step, int timeoutMs = 5000);
// Shows the form and waits until its window is on the screen.
bool ShowAndWait(TForm* form, int timeoutMs = 5000);

// --- pictures --------------------------------------------------------------
// The control as it is drawn now.
QImage Grab(TControl* control);
// The same as a 24-bit bitmap, to read with Canvas()->Pixels or ScanLine.
std::unique_ptr<TBitmap> GrabBitmap(TControl* control);
// Saves Grab into $RYN_SCREENSHOT_DIR (default ./screenshots) as
// <suite>.<test>-<name>.png and returns the path.
String Screenshot(TControl* control, const String& name);
// The same for a picture the test put together itself.
String SaveScreenshot(const QImage& image, const String& name);

// --- set-up ----------------------------------------------------------------
// Installs the modal hook, the scripted dialogs and the per-test clean-up
// (unused scripts fail; every form is deleted). The mains call it.
void Install();
// Points Qt's offscreen platform at a 1280x1024 screen unless another
// platform was chosen. Call before the QApplication is made.
void UseOffscreenScreen();

}  // namespace vcltest
