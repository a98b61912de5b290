// The close request heard by a form of the class library.
#pragma once

#include <memory>

#include "closerequest/CloseRequest.h"
#include "vcl/Forms.h"

// Owned by a form, listens under the form's window class name while it lives
// and closes the form (Close, so its close query is asked) when the close
// word arrives. Any other word is answered as not taken.
//
// The sender hears that the word was taken before the form closes: a close
// query may ask the user, and the sender does not wait on that. A word that
// comes while the close it asked for is still being asked is taken and
// answered by that close.
class TCloseRequestListener : public TComponent {
 public:
  explicit TCloseRequestListener(TForm* AOwner);
  ~TCloseRequestListener() override;

  // False, with the reason in ErrorString, when the name cannot be listened
  // under (see CloseRequestReceiver::listen).
  bool Listen(const String& windowClass);
  bool Listening() const;
  String ErrorString() const;

 private:
  TForm* form_;
  // True while the form's close, asked for by a word, runs.
  std::shared_ptr<bool> closing_ = std::make_shared<bool>(false);
  std::unique_ptr<CloseRequestReceiver> receiver_;
};
