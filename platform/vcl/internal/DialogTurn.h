// The dialogs of the toolkit's own (file, colour, message box) showing now,
// so that the end of the program and DismissDialogs reach them.
#pragma once

#include <QDialog>
#include <QPointer>

// One showing of such a dialog, innermost last: made before the dialog is
// asked for and gone once its answer is back with the caller.
class TDialogTurn {
 public:
  TDialogTurn();
  ~TDialogTurn();
  TDialogTurn(const TDialogTurn&) = delete;
  TDialogTurn& operator=(const TDialogTurn&) = delete;

  // Dismissed, or the program ended, while the dialog showed: whatever it
  // answered counts as Cancel.
  bool Dismissed() const { return dismissed_; }

  // The toolkit's dialog that the innermost turn shows, to be cancelled with
  // it. False when that turn was dismissed already: the dialog must not show.
  // True, holding nothing, outside every turn.
  static bool Hold(QDialog* dialog);
  // The turn showing now, innermost; null when none shows.
  static const TDialogTurn* Innermost();

 private:
  friend bool DismissDialogs();
  QPointer<QDialog> dialog_;
  bool dismissed_ = false;
};
