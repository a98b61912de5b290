// The rest of a wizard window's Execute once it holds the project.
#pragma once

#include <functional>

#include "vcl/Forms.h"

// The window that handed the project on goes on as if it was taken, so what
// showing it throws (a picture refused its memory) is said as an escaped
// exception here, and the window shows with what it has, instead of
// throwing to a caller that still holds the project and would then hold it
// beside this window.
inline void ShowHoldingProject(TForm* form, const std::function<void()>& show) {
  try {
    show();
  } catch (...) {
    Screen->SetCursor(crDefault);
    Application->HandleException(form);
    if (!form->Visible()) form->Show();
  }
}
