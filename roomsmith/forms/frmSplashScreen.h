// The start-up splash. Showing it is also the single-instance guard: a second
// editor of the same user says so and ends.
#pragma once

#include <functional>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TfrmSplashScreen : public TForm {
 public:
  explicit TfrmSplashScreen(TComponent* AOwner);

  void FormShow(TObject* Sender);

  // "version 1.0", or "version 1.0 update 3" once update 3 is installed.
  static String VersionText(int lastUpdateNumber);

  TImage* Splash = nullptr;
  TLabel* LabelVersion = nullptr;

  // Ends the process; tests replace it to see the exit code.
  static std::function<void(int code)> ExitProcess;
  // The lock's name; the folder is the user's private socket folder.
  static constexpr const char* kInstanceName = "KelvoraRoomsmith";
};

extern TfrmSplashScreen* frmSplashScreen;
