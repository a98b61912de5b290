/*
 * Decides where a link target goes. OpenLinkTarget hands it to the opener set by SetLinkOpener or,
 * when none is set, to the desktop service. The label opens its URL on a click and tells the user
 * when that fails. The browser control shows file: and scheme-less addresses in a QTextBrowser
 * subclass and sends any other scheme outside, with UrlOf turning text into an address and
 * ShownInside making the choice.
 */
#include "vcl/Browser.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "vcl/Forms.h"
#include "vcl/internal/QtControls.h"

namespace {

// A function-local static, so the opener exists on first use by either OpenLinkTarget or
// SetLinkOpener; an empty function means the desktop is used.
TLinkOpener& Opener() {
  static TLinkOpener opener;
  return opener;
}

// A text without a scheme is a path; Windows drive letters do not occur here.
QUrl UrlOf(const String& target) {
  const QString text = QString::fromStdString(target);
  const QUrl url(text);
  if (url.isValid() && !url.scheme().isEmpty()) return url;
  return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool ShownInside(const QUrl& url) { return url.isLocalFile() || url.scheme().isEmpty(); }

void ReportCannotOpen(const String& target) {
  const String title = Application->Title();
  // An empty application title falls back to "Error" for the box's caption.
  Application->MessageBox("Cannot open \"" + target + "\".", title.empty() ? String("Error") : title, MB_OK | MB_ICONERROR);
}

// A target nothing could open is an error the user is told of, here: a link
// is a click, and no caller has anything to undo.
void OpenOutside(const String& target) {
  if (!OpenLinkTarget(target)) ReportCannotOpen(target);
}

class PageView : public QTextBrowser {
 public:
  PageView() {
    // Links are ours to route: local pages here, the rest outside.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, GuardedSlot([this](const QUrl& link) {
      // Resolving against the current page turns a relative link such as "b.html" into a file:
      // address beside that page, so ShownInside keeps it inside.
      const QUrl target = source().resolved(link);
      if (ShownInside(target))
        setSource(target);
      else
        OpenOutside(target.toString().toStdString());
    }));
  }

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    QVariant data = QTextBrowser::loadResource(type, name);
    // Only HTML pages are replaced; images and other resources pass through as loaded.
    if (type != QTextDocument::HtmlResource) return data;
    if (data.isValid() && !data.toByteArray().isEmpty()) return data;
    const QString where = name.isLocalFile() ? name.toLocalFile() : name.toString();
    // The name is escaped so a path with markup characters is shown as text.
    return QStringLiteral("<html><body><h3>Page not found</h3><p>%1 cannot be read.</p></body></html>")
        .arg(where.toHtmlEscaped());
  }
};

// The cast holds because the constructor builds the widget as a PageView.
PageView* ViewOf(const TCppWebBrowser* b) { return static_cast<PageView*>(static_cast<QTextBrowser*>(WidgetOf(b))); }

}  // namespace

bool OpenLinkTarget(const String& target) {
  // A set opener replaces the desktop entirely, and its answer is returned as is.
  if (Opener()) return Opener()(target);
  return QDesktopServices::openUrl(UrlOf(target));
}

void SetLinkOpener(TLinkOpener opener) { Opener() = std::move(opener); }

// ---------------------------------------------------------------------------

TLinkLabel::TLinkLabel(TComponent* AOwner) : TLabel(AOwner) {
  Font()->SetColor(clBlue);
  Font()->SetStyle(fsUnderline);
  SetCursor(crHandPoint);
}

void TLinkLabel::Click() {
  TLabel::Click();
  // OnClick has already run; an empty URL stops here without any message.
  if (url_.empty() || OpenLinkTarget(url_)) return;
  // A handler returning true has shown the target itself, so no error is shown.
  if (OnCannotOpen && OnCannotOpen(this, url_)) return;
  ReportCannotOpen(url_);
}

// ---------------------------------------------------------------------------

TCppWebBrowser::TCppWebBrowser(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<PageView>()) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 300, 150);
}

void TCppWebBrowser::Navigate(const String& URL) {
  const QUrl url = UrlOf(URL);
  // Unlike a clicked link, a failed Navigate throws to its caller instead of showing a message.
  if (ShownInside(url))
    ViewOf(this)->setSource(url);
  else if (!OpenLinkTarget(url.toString().toStdString()))
    throw Exception("Cannot open \"" + URL + "\"");
}

String TCppWebBrowser::LocationURL() const { return ViewOf(this)->source().toString().toStdString(); }

String TCppWebBrowser::DocumentText() const { return ViewOf(this)->toPlainText().toStdString(); }
