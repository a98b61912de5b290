// The local help: one page per topic, shown beside the wizard.
#pragma once

#include "FormLook.h"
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
};

extern TfrmHelp* frmHelp;

// The page of a topic below the program folder ("help/help1.htm"), or empty
// text when the topic has none.
String HelpTopicPage(int topic);
// The folder of the program file, without a trailing separator.
String ProgramFolder();
// Where a help window of width x height opens beside the window it explains,
// within the work area of that window's monitor: right of it, else left,
// below, above, where one of them has room; where none has, the place of
// those that hides least of the window.
TRect HelpBoundsBeside(const TRect& window, int width, int height, const TRect& work);
