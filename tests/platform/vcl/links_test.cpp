// Link labels and the web browser showing local pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "shown_form.h"

using namespace vcltest;

namespace {

// Records what links would open outside, and answers with `opens`.
struct Opened {
  // Targets are kept in the order the opener received them, and each call answers with the current
  // value of opens.
  std::vector<String> targets;
  bool opens = true;
  Opened() {
    // The opener stays installed for this object's lifetime and is cleared in the destructor, so
    // only one Opened should be in scope at a time.
    SetLinkOpener([this](const String& t) {
      targets.push_back(t);
      return opens;
    });
  }
  ~Opened() { SetLinkOpener(nullptr); }
};

void Write(const QString& path, const char* text) {
  QFile f(path);
  // On failure, the ASSERT returns from this helper only, so the calling test carries on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Clicks the link whose text is `text` as a user would.
void ClickLink(TCppWebBrowser* browser, const QString& text) {
  // The browser's widget is taken to be a QTextBrowser.
  auto* view = static_cast<QTextBrowser*>(WidgetOf(browser));
  const QTextCursor found = view->document()->find(text);
  ASSERT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor inside(view->document());
  // The cursor is placed one character past the start of the match, so the centre of its rectangle
  // falls inside the link text rather than on its left edge.
  inside.setPosition(found.selectionStart() + 1);
  const QPoint at = view->cursorRect(inside).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

TEST(LinkLabel, OpensItsTargetAfterItsClickHandler) {
  TForm* f = ShownForm();
  auto* link = Place<TLinkLabel>(f, "LinkLabelForcing", Bounds(10, 10, 100, 17));
  link->SetCaption("CLICK HERE TO KNOW ABOUT THE FORCING LENSES PROCEDURE");
  link->SetURL("/opt/kelvora/help/cuadri.htm");
  EXPECT_EQ(link->Cursor(), crHandPoint);
  EXPECT_TRUE(link->Font()->Style() & fsUnderline);

  Opened opened;
  std::vector<String> order;
  // The handler records how many targets had opened when it ran; "click:0" shows that it runs
  // before the opener.
  link->OnClick = [&](TObject*) { order.push_back("click:" + std::to_string(opened.targets.size())); };
  Click(link, Point(5, 5));
  EXPECT_EQ(order, (std::vector<String>{"click:0"}));
  EXPECT_EQ(opened.targets, (std::vector<String>{"/opt/kelvora/help/cuadri.htm"}));

  // A target nothing can open is reported, not dropped in silence.
  opened.opens = false;
  // The expected box is answered with IDOK, and it must mention the target that could not be
  // opened.
  ExpectMessageBox(IDOK, [](const String& text, const String&, int) {
    EXPECT_NE(text.find("/opt/kelvora/help/cuadri.htm"), String::npos) << text;
  });
  Click(link, Point(5, 5));

  // A window of the program may show it instead; when it does not either,
  // the user is told still.
  std::vector<String> shownInside;
  bool shows = true;
  // The opener has failed here, so OnCannotOpen is asked next. When it returns true, no message
  // box appears, which is why the first click below expects none.
  link->OnCannotOpen = [&](TObject*, const String& target) {
    shownInside.push_back(target);
    return shows;
  };
  Click(link, Point(5, 5));
  shows = false;
  ExpectMessageBox(IDOK);
  Click(link, Point(5, 5));
  // Both failing clicks since the handler was set reach it, whatever it answers.
  EXPECT_EQ(shownInside, std::vector<String>(2, "/opt/kelvora/help/cuadri.htm"));
  opened.opens = true;
  Click(link, Point(5, 5));
  // When the opener succeeds, OnCannotOpen is not called.
  EXPECT_EQ(shownInside.size(), 2u) << "a target opened outside goes nowhere else";
}

TEST(WebBrowser, ShowsLocalPagesAndFollowsTheirLinksInside) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkdir("help");
  const QString help = dir.filePath("help");
  Write(help + "/help13.htm",
        "<html><body><h1>Alpha page</h1><p><a href=\"help8.htm\">Beta link</a></p>"
        "<p><a href=\"http://example.org/more\">Web link</a></p>"
        "<p><a href=\"gone.htm\">Gone link</a></p></body></html>");
  Write(help + "/help8.htm", "<html><body><h1>Beta page</h1></body></html>");

  TForm* f = ShownForm(688, 453, "frmHelp");
  auto* browser = Place<TCppWebBrowser>(f, "WebBrowser", Bounds(0, 0, 10, 10));
  browser->SetAlign(alClient);
  EXPECT_EQ(browser->LocationURL(), "");
  Opened opened;

  // The page is checked right after Navigate returns, so loading is expected to finish within the
  // call.
  browser->Navigate((help + "/help13.htm").toStdString());
  EXPECT_NE(browser->DocumentText().find("Alpha page"), String::npos);
  EXPECT_EQ(browser->LocationURL(), "file://" + (help + "/help13.htm").toStdString());

  ClickLink(browser, "Beta link");
  EXPECT_NE(browser->DocumentText().find("Beta page"), String::npos);
  EXPECT_EQ(browser->LocationURL(), "file://" + (help + "/help8.htm").toStdString());
  EXPECT_TRUE(opened.targets.empty());

  // Web addresses leave the program; the page stays.
  browser->Navigate((help + "/help13.htm").toStdString());
  ClickLink(browser, "Web link");
  // The web address goes to the opener, and the browser keeps showing the page it was on.
  EXPECT_EQ(opened.targets, (std::vector<String>{"http://example.org/more"}));
  EXPECT_NE(browser->DocumentText().find("Alpha page"), String::npos);
  // One that nothing can open is reported, not dropped in silence.
  opened.opens = false;
  ExpectMessageBox(IDOK, [](const String& text, const String&, int) {
    EXPECT_NE(text.find("http://example.org/more"), String::npos) << text;
  });
  ClickLink(browser, "Web link");
  // No expected message box is still pending, so the failing web link did report its target.
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_NE(browser->DocumentText().find("Alpha page"), String::npos);

  // A missing page, linked or asked for, shows a notice naming it.
  ClickLink(browser, "Gone link");
  // The notice appears in place of the page and names the full path the link resolved to.
  EXPECT_NE(browser->DocumentText().find("Page not found"), String::npos);
  EXPECT_NE(browser->DocumentText().find((help + "/gone.htm").toStdString()), String::npos);
  // Asking for a missing file directly also produces a notice naming that file.
  browser->Navigate((help + "/help99.htm").toStdString());
  EXPECT_NE(browser->DocumentText().find("help99.htm"), String::npos);
}

TEST(WebBrowser, RelativePathsAreTakenFromTheWorkingFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Write(dir.filePath("page.htm"), "<html><body><p>Relative page</p></body></html>");
  // The folder is changed only around Navigate and restored straight after; the check that follows
  // shows the relative path was resolved during the Navigate call.
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  TForm* f = ShownForm();
  auto* browser = Place<TCppWebBrowser>(f, "WebBrowser", Bounds(0, 0, 300, 200));
  browser->Navigate("page.htm");
  QDir::setCurrent(before);
  EXPECT_NE(browser->DocumentText().find("Relative page"), String::npos);
}
