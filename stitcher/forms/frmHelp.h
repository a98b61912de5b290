// The local help: one page per topic, shown beside the wizard.
#pragma once

#include "FormLook.h"
#include "HelpPlace.h"
#include "vcl/Browser.h"

class TfrmHelp : public TSkinnedFormRyn {
 public:
  explicit TfrmHelp(TComponent* AOwner);

  // Shows the topic's page in the help window, which stays open beside the
  // wizard (see ShowPage); a topic without a page does nothing. The second argument is
  // kept for the callers and has no effect.
  void ShowTopic(int topic, int unused);
  // Shows a page the program ships (a path below the program folder) in the
  // help window; asked for from a modal window, the help window is modal
  // over it until closed.
  void ShowPage(const String& path);

  TCppWebBrowser* WebBrowser = nullptr;

 private:
  // Opens beside the window the user asked from, which it would hide if it
  // lay over it; once open it stays where the user left it.
  void PlaceBesideAsker();

  // The size the help window opens at: its own, or the one the user gave
  // it; a place with less room makes it smaller for that showing only.
  TSize preferred_;
  TSize placed_;
};

extern TfrmHelp* frmHelp;

// The page of a topic below the program folder ("help/help1.htm"), or empty
// text when the topic has none.
String HelpTopicPage(int topic);
// The folder of the program file, without a trailing separator.
String ProgramFolder();
// What the help window keeps clear of in a window, as the window shows now
// (see HelpPlaceBeside): its lowest row of buttons, its "?" (the button
// named ButtonHelp), and its other buttons, boxes and picture views, each
// button with the caption below it.
THelpAsker HelpAskerOf(const TForm* form);
