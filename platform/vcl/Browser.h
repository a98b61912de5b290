// Link labels and the web browser control that shows the local help pages.
#pragma once

#include "vcl/StdCtrls.h"

// Opens a link target outside the program: a web address in the user's
// browser, a local file (a plain path or a file: address) with the program
// the desktop chooses for it. False when nothing could open it.
bool OpenLinkTarget(const String& target);
// Test seam: while set, link targets go to opener instead of the desktop.
using TLinkOpener = std::function<bool(const String& target)>;
void SetLinkOpener(TLinkOpener opener);

// A label that reads as a link (underlined, the hand cursor) and opens URL
// when clicked, after OnClick. A target that nothing outside can open goes
// to OnCannotOpen, and when that does not show it either, the user is told.
class TLinkLabel : public TLabel {
 public:
  explicit TLinkLabel(TComponent* AOwner);

  const String& URL() const { return url_; }
  void SetURL(const String& value) { url_ = value; }

  // True when it showed the target itself (a page the program has a window for).
  std::function<bool(TObject* Sender, const String& target)> OnCannotOpen;

 protected:
  void Click() override;

 private:
  String url_;
};

// Shows local HTML pages. Links between local pages (relative ones, file:
// addresses, anchors) are followed inside the control; links to the web or to
// mail open outside through OpenLinkTarget, and one that nothing can open is
// shown as an error. A page that cannot be read shows a short notice naming
// it instead.
class TCppWebBrowser : public TWinControl {
 public:
  explicit TCppWebBrowser(TComponent* AOwner);

  // A local path (relative to the working folder or absolute) or an address.
  void Navigate(const String& URL);
  // The address of the page shown, "" before the first Navigate.
  String LocationURL() const;

  bool PaintsItself() const override { return false; }

  // The layer's side: the page as plain text, for tests and searches.
  String DocumentText() const;
};
