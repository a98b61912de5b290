#include "closerequest/CloseRequestForm.h"

#include <QTimer>

#include "vcl/internal/QtControls.h"

TCloseRequestListener::TCloseRequestListener(TForm* AOwner) : TComponent(AOwner), form_(AOwner) {
  receiver_ = std::make_unique<CloseRequestReceiver>([this](std::uint32_t word) {
    if (word != kCloseRequestWord) return false;
    // The form's widget dies with the form, and the call with it.
    QTimer::singleShot(0, WidgetOf(form_), [form = form_, closing = closing_] {
      // A close the form asks about (its close query shows a question) or
      // has agreed to answers a word that comes meanwhile too: asked again,
      // the question would come back after the user answered it.
      if (*closing || Application->Terminated()) return;
      *closing = true;
      try {
        form->Close();
      } catch (...) {
        HandleEventException();
      }
      *closing = false;
    });
    return true;
  });
}

TCloseRequestListener::~TCloseRequestListener() = default;

bool TCloseRequestListener::Listen(const String& windowClass) { return receiver_->listen(windowClass); }

bool TCloseRequestListener::Listening() const { return receiver_->isListening(); }

String TCloseRequestListener::ErrorString() const { return receiver_->errorString(); }
