// Message boxes: their flags and answers, and the service that shows them.
// It lies below forms and dialogs, so that both reach it and neither needs
// the other.
#pragma once

#include "vcl/SysUtils.h"

constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  // MB_* flags in, IDOK/IDCANCEL/IDYES/IDNO out.
  virtual int MessageBox(const String& text, const String& caption, int flags) = 0;
};

// The installed service, or the toolkit's own message box.
TMessageBoxService* MessageBoxService();
// Null brings back the toolkit's message box. The caller keeps ownership.
// SetDialogService installs its service here too.
void SetMessageBoxService(TMessageBoxService* service);
