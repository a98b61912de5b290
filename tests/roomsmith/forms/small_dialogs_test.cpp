/*
 * Drives the editor's small modal windows through the EditorWithDialogs fixture and checks what
 * each one shows, where its parts lie and what it answers. The fixture tests build every window
 * with MakeAll. Each queues a handler with ExpectModal before the call that opens the named
 * window. The handler inspects the form, takes a screenshot and closes it by a click or a modal
 * result, and the opening call's return value is checked after it returns. GuideAndImport adds
 * Picture, which writes a small JPEG under the fixture's root for the sketch guide and texture
 * import tests. Those tests also queue file dialog and message box answers with ExpectOpenDialog
 * and ExpectMessageBox.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "PrefsFixture.h"
#include "app/StringTable.h"
#include "model/Helpers.h"
#include "picture/PictureFiles.h"

using namespace vcltest;
using namespace rtest;
namespace fs = std::filesystem;

namespace {

// Every notice with its fixed caption and text; its button answers the result.
TEST_F(EditorWithDialogs, NoticesShowTheirTextsAndAnswer) {
  // The table below dereferences the global form pointers to reach their buttons, so the windows
  // are made before it is built.
  MakeAll();
  const struct {
    TNoticeWindow* window;
    const char* caption;
    const char* text;
    TImageButtonRyn* button;
    TModalResult result;
  } cases[] = {
      {frmOpenFileError, "Error loading file!",
       "There was an error reading file. Perhaps it's not a valid Roomsmith saved file or it is corrupt. Program will "
       "cancel load action and will continue without losing any data.",
       frmOpenFileError->BtnContinue, mrOk},
      {frmSaveFileError, "Error saving file!", "There was an error writing file. Perhaps the image is too big to save",
       frmSaveFileError->BtnContinue, mrOk},
      {frmCanvasSizeError, "Canvas size error",
       "Using that scale, canvas will be too big or too small. The previous scale will remain. Try setting other "
       "scale.",
       frmCanvasSizeError->BtnOk, mrOk},
      {frmForumWeb, "IMPORTANT - Please, read this carefully",
       "This program uses OpenGL for visualization. If you experiment strange artifacts or speed problems you may "
       "need to install the latest drivers for your video device. Please visit the following link for support and "
       "additional information.",
       frmForumWeb->BtnOk, mrCancel},
      {frmNeedOpenGL, "IMPORTANT - Please, read this carefully",
       "This program is based on OpenGL (R) technology, and graphic card vendor driver is highly recomended to "
       "obtain good performance. Your current configuration is shown below:",
       frmNeedOpenGL->BtnOk, mrCancel},
  };
  // Two of the notices answer mrCancel even though their button is named BtnOk; the table keeps
  // each window's real answer beside its button.
  for (const auto& c : cases) {
    EXPECT_EQ(c.window->Frame()->GetCaptionRyn(), c.caption);
    EXPECT_EQ(c.window->LabelText->Caption(), c.text);
    // The handler must be queued before ShowModal, because ShowModal does not return until the
    // clicked button has set the result.
    ExpectModal(c.window->Name(), [&](TForm* f) {
      Screenshot(f, c.window->Name());
      Click(c.button);
    });
    // Streaming the name labels a failure with the window that gave the wrong result.
    EXPECT_EQ(c.window->ShowModal(), c.result) << c.window->Name();
  }
}

// The driver notice names the driver in its three labels and warns only of
// one that draws in software.
TEST_F(EditorWithDialogs, TheDriverNoticeNamesTheDriverAndWarnsOfSoftwareDrawing) {
  MakeAll();
  EXPECT_EQ(frmNeedOpenGL->LabelVendor->Caption(), "Vendor");
  EXPECT_EQ(frmNeedOpenGL->LabelRenderer->Caption(), "Renderer");
  EXPECT_EQ(frmNeedOpenGL->LabelVersion->Caption(), "Version");
  // The link's target must equal its visible text, so the address the user reads is the one that
  // opens.
  EXPECT_EQ(frmNeedOpenGL->LinkDrivers->URL(), frmNeedOpenGL->LinkDrivers->Caption());
  const struct {
    ryn::roomsmith::GLDriverInfo info;
    bool warned;
  } cases[] = {
      {{"Kelvora Graphics", "KG 9000 Pro", "4.6.0 KG 31.0"}, false},
      {{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6"}, true},
      {{"Microsoft Corporation", "GDI Generic", "1.1.0"}, true},
      {{"Mesa", "softpipe", "3.3 Mesa 22.3.6"}, true},
  };
  // One hardware driver and three software renderers; after ShowDriver the three InfoGL labels
  // hold vendor, renderer and version in that order, and only the software ones make
  // LabelNoAcceleration visible.
  for (const auto& c : cases) {
    frmNeedOpenGL->ShowDriver(c.info);
    EXPECT_EQ(frmNeedOpenGL->InfoGL1->Caption(), c.info.vendor);
    EXPECT_EQ(frmNeedOpenGL->InfoGL2->Caption(), c.info.renderer);
    EXPECT_EQ(frmNeedOpenGL->InfoGL3->Caption(), c.info.version);
    EXPECT_EQ(frmNeedOpenGL->LabelNoAcceleration->Visible(), c.warned) << c.info.renderer;
  }
  // The loop ended on a software renderer, so this screenshot shows the warning label visible.
  ExpectModal("frmNeedOpenGL", [](TForm* f) {
    Screenshot(f, "need-opengl-software");
    Click(frmNeedOpenGL->BtnOk);
  });
  EXPECT_EQ(frmNeedOpenGL->ShowModal(), mrCancel);
  // The wizard has no controls of its own, and its caption is just its form name.
  EXPECT_EQ(frmWizard->Frame()->GetCaptionRyn(), "frmWizard");
  EXPECT_EQ(frmWizard->Client()->ControlCount(), 0) << "an empty window";
  ExpectModal("frmWizard", [](TForm* f) {
    Screenshot(f, "wizard");
    // Closed without a button, so no result is set, and ShowModal gives mrCancel below.
    f->Close();
  });
  EXPECT_EQ(frmWizard->ShowModal(), mrCancel);
}

// The generic message box shows its caller's title in its frame and gives it
// to the window manager too: the title bar and the task list name the
// message, not the box it is made from.
TEST_F(EditorWithDialogs, TheMessageBoxCarriesItsTitleToTheWindowManager) {
  MakeAll();
  // Each title goes through its own ShowMessage, and the handler captures the title by value so it
  // checks the title of its own round.
  for (const char* title : {"Error", "Warning"}) {
    ExpectModal("frmMessage", [title](TForm* f) {
      EXPECT_EQ(static_cast<TfrmMessage*>(f)->frmMessageFormRyn->GetCaptionRyn(), title);
      // The form's own Caption is what the window manager receives; it must match the frame's
      // caption above.
      EXPECT_EQ(f->Caption(), title);
      Screenshot(f, String("message-") + title);
      f->SetModalResult(mrOk);
    });
    // ShowMessage returns only after the handler has set mrOk.
    frmMessage->ShowMessage(title, "Application is running. More instances are not allowed.");
  }
}

// Checks that the file-not-found window shows the path it is given, and that Ask's second argument
// chooses between the OK and Cancel pair and the lone Close button.
TEST_F(EditorWithDialogs, FileNotFoundNamesTheFileAndUpdatesOfferTheirButtons) {
  MakeAll();
  ExpectModal("frmFileNotFound", [](TForm* f) {
    auto* w = static_cast<TfrmFileNotFound*>(f);
    EXPECT_EQ(w->LabelFile->Caption(), "data/3D/textures/gone.jpg");
    Screenshot(f, "file-not-found");
    Click(w->BtnOk);
  });
  // ShowFile returns the modal result the clicked button set.
  EXPECT_EQ(frmFileNotFound->ShowFile("data/3D/textures/gone.jpg"), mrOk);
  // A file that may not be read says so; the next missing file is missing again.
  ExpectModal("frmFileNotFound", [](TForm* f) {
    auto* w = static_cast<TfrmFileNotFound*>(f);
    EXPECT_EQ(w->Frame()->GetCaptionRyn(), "Permission denied");
    EXPECT_EQ(w->Caption(), "Permission denied") << "the window manager's title";
    EXPECT_EQ(w->LabelText->Caption(),
              "The following texture/model cannot be read: permission denied. Program will try to continue.");
    EXPECT_EQ(w->LabelFile->Caption(), "Wood02.jpg");
    Screenshot(f, "file-permission-denied");
    Click(w->BtnOk);
  });
  EXPECT_EQ(frmFileNotFound->ShowUnreadableFile("Wood02.jpg"), mrOk);
  ExpectModal("frmFileNotFound", [](TForm* f) {
    auto* w = static_cast<TfrmFileNotFound*>(f);
    // These are the texts ShowUnreadableFile replaced in the round before; ShowFile must put them
    // back.
    EXPECT_EQ(w->Frame()->GetCaptionRyn(), "File not found");
    EXPECT_EQ(w->Caption(), "File not found");
    EXPECT_EQ(w->LabelText->Caption(), "The following texture/model is missing. Program will try to continue.");
    Click(w->BtnOk);
  });
  EXPECT_EQ(frmFileNotFound->ShowFile("Wood03.jpg"), mrOk);

  ExpectModal("frmNewUpdates", [](TForm* f) {
    auto* w = static_cast<TfrmNewUpdates*>(f);
    EXPECT_TRUE(w->BtnOk->Visible());
    EXPECT_FALSE(w->BtnClose->Visible());
    Screenshot(f, "new-updates-question");
    Click(w->BtnCancel);
  });
  // With true, OK and Cancel are offered and Close is hidden; Cancel answers mrCancel.
  EXPECT_EQ(frmNewUpdates->Ask("New updates available. Do you want to install them?", true), mrCancel);
  ExpectModal("frmNewUpdates", [](TForm* f) {
    auto* w = static_cast<TfrmNewUpdates*>(f);
    EXPECT_FALSE(w->BtnOk->Visible());
    EXPECT_FALSE(w->BtnCancel->Visible());
    Click(w->BtnClose);
  });
  // With false, only Close is visible, and it also answers mrCancel.
  EXPECT_EQ(frmNewUpdates->Ask("Error installing the updates", false), mrCancel);
}

// The longest texts the editor's message windows show, each whole: the
// string table's longest, a notice naming a file with a long name (one word
// wider than the window) and the reason it failed, two texture names at
// once, the longest text a caller gives the plain message box. Each text
// stands inside its label, the answer buttons lie below the texts and
// inside the window, and the window on the screen's work area; a short
// text afterwards gives the window of the form resource back.
TEST_F(EditorWithDialogs, LongTextsGrowTheirWindowsWholeWithTheButtonsBelow) {
  MakeAll();
  // The design-time bounds are taken before any long text grows the window, for the comparison at
  // the end of the test.
  const TRect askDesign = frmAskForSaveChanges->BoundsRect();
  const struct {
    TForm* window;
    std::vector<TLabel*> texts;
    std::function<void()> show;
    const char* shot;
  } cases[] = {
      {frmAskForSaveChanges, {frmAskForSaveChanges->LabelQuestion},
       [] {
         frmAskForSaveChanges->LabelQuestion->SetCaption(ryn::roomsmith::LoadResString(9009));
         // The result is not needed here; the handler checks the layout and answers mrCancel.
         frmAskForSaveChanges->ShowModal();
       },
       "close-request"},
      {frmSaveFileError, {frmSaveFileError->LabelText},
       [] {
         frmSaveFileError->ShowWithReason(
             "/home/anna/Pictures/Exports/summer_house_by_the_lake_ground_floor_final_version_2_kitchen.jpg",
             "the folder may not be written (permission denied)");
       },
       "save-error-long-name"},
      {frmFileNotFound, {frmFileNotFound->LabelText, frmFileNotFound->LabelFile},
       [] {
         // Both names travel in one string, separated by two spaces, so LabelFile is checked for
         // cutting as well as LabelText.
         frmFileNotFound->ShowUnreadableFile(
             "data/Walls/Textures/Custom/old_brick_wall_with_ivy_and_moss_large.jpg  "
             "data/Walls/Textures/Custom/old_brick_wall_with_ivy_and_moss_large_alpha.jpg",
             "its alpha picture has another size");
       },
       "two-texture-names"},
      {frmMessage, {frmMessage->LabelText},
       [] {
         frmMessage->ShowMessage("Help", "The tutorial could not be opened: no program to show PDF files was found. "
                                         "Install a PDF viewer, or open the file tutorial.pdf in the program's "
                                         "folder yourself.");
       },
       "tutorial"},
  };
  for (const auto& c : cases) {
    // Every failure inside the case is tagged with the case's screenshot name.
    SCOPED_TRACE(c.shot);
    // The handler captures c by reference; this holds because c.show() opens the window and
    // returns within the same loop pass.
    ExpectModal(c.window->Name(), [&c](TForm* f) {
      // textsBottom becomes the lowest label edge; for example, labels at Top 20 with Height 60
      // and at Top 90 with Height 18 give 108.
      int textsBottom = 0;
      for (TLabel* text : c.texts) {
        // A wrapped height larger than the label's height means its last lines fall outside it.
        EXPECT_LE(text->WrappedTextHeight(text->Width()), text->Height()) << text->Name() << " is cut";
        textsBottom = std::max(textsBottom, text->Top() + text->Height());
      }
      // Buttons are sought among the siblings of the first label, so all labels in a case must
      // share that parent.
      TWinControl* parent = c.texts.front()->Parent();
      int answers = 0;
      for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* button = dynamic_cast<TImageButtonRyn*>(parent->Controls(i));
        // Buttons the window hides for this message are not answers and are skipped.
        if (!button || !button->Visible()) continue;
        ++answers;
        // Each visible button must start at or below the texts and lie wholly inside its parent.
        EXPECT_GE(button->Top(), textsBottom) << button->Name();
        EXPECT_LE(button->Top() + button->Height(), parent->Height()) << button->Name();
        EXPECT_GE(button->Left(), 0) << button->Name();
        EXPECT_LE(button->Left() + button->Width(), parent->Width()) << button->Name();
      }
      // Without at least one answer, the checks above would pass without testing anything.
      EXPECT_GT(answers, 0);
      // The whole window, frame included, must lie inside the screen's work area.
      const TRect work = Screen->WorkAreaRect();
      EXPECT_GE(f->Left(), work.Left);
      EXPECT_GE(f->Top(), work.Top);
      EXPECT_LE(f->Left() + f->Width(), work.Right);
      EXPECT_LE(f->Top() + f->Height(), work.Bottom);
      Screenshot(f, c.shot);
      f->SetModalResult(mrCancel);
    });
    c.show();
  }
  // A bare result closes the window at once with mrCancel.
  ExpectModal("frmAskForSaveChanges", mrCancel);
  // A short caption must shrink the window back to the bounds recorded at the start.
  frmAskForSaveChanges->LabelQuestion->SetCaption("Save?");
  frmAskForSaveChanges->ShowModal();
  EXPECT_EQ(frmAskForSaveChanges->Width(), askDesign.Width());
  EXPECT_EQ(frmAskForSaveChanges->Height(), askDesign.Height());
}

// More text than the screen's height takes widens the message box, with its
// button kept in the middle, and what the work area cannot hold is cut from
// the text's end, not the button.
TEST_F(EditorWithDialogs, TextTallerThanTheScreenFillsTheWorkAreaAndKeepsTheButton) {
  MakeAll();
  String text;
  // 120 lines with explicit breaks make the text taller than the work area, so the window's height
  // is capped at the work area's height.
  for (int i = 0; i < 120; ++i) text += "The texture data/Walls/Textures/brick" + std::to_string(i) + ".jpg is missing.\n";
  ExpectModal("frmMessage", [](TForm* f) {
    const TRect work = Screen->WorkAreaRect();
    EXPECT_EQ(f->Height(), work.Height());
    EXPECT_GT(f->Width(), 380);
    EXPECT_LE(f->Width(), work.Width());
    auto* button = frmMessage->BtnOk;
    TWinControl* parent = button->Parent();
    EXPECT_LE(button->Top() + button->Height(), parent->Height());
    // The button's centre must lie within 2 pixels of its parent's centre to absorb integer
    // halving; with parent width 601 and a button 75 wide at Left 263, the centres are 300 and
    // 300.
    EXPECT_NEAR(button->Left() + button->Width() / 2, parent->Width() / 2, 2);
    Screenshot(f, "taller-than-the-screen");
    f->SetModalResult(mrOk);
  });
  frmMessage->ShowMessage("Missing files", text);
}

// Adds a helper that writes test pictures into the fixture's root folder.
class GuideAndImport : public EditorWithDialogs {
 protected:
  // Returns the path even when the write fails; EXPECT_TRUE only marks the test failed.
  std::string Picture(const std::string& name, int w, int h, std::uint8_t shade) {
    // The size is computed in size_t, so w * h * 3 is not limited to int range; every byte starts
    // at shade.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, shade);
    // The first byte of each RGB triple is set to 200, so a 90-shade picture is red 200 with green
    // and blue at 90.
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;  // reddish
    const std::string path = (root / name).string();
    EXPECT_TRUE(ryn::roomsmith::WriteJpegFile(path, rgb.data(), w, h, 0.05f));
    return path;
  }
};

TEST_F(GuideAndImport, GuideSliderFadesAndABadPictureKeepsThePrevious) {
  MakeAll();
  auto* guide = frmSketchImageGuide;
  // Fade starts at 0.7 before the slider is touched; slider position 0 gives 0.9 and position 1
  // gives 0.5.
  EXPECT_FLOAT_EQ(guide->Fade, 0.7f);
  guide->OpacitySlider->SetPosition(0.0f);
  EXPECT_FLOAT_EQ(guide->Fade, 0.9f);
  guide->OpacitySlider->SetPosition(1.0f);
  EXPECT_FLOAT_EQ(guide->Fade, 0.5f);

  // A 40 by 30 picture with red 200 and green and blue 90.
  const std::string good = Picture("plan scan.jpg", 40, 30, 90);
  { std::ofstream(root / "broken.jpg") << "no jpeg here"; }
  ExpectModal("frmSketchImageGuide", [&](TForm* f) {
    ExpectOpenDialog(good);
    Click(guide->ButtonLoadImage);
    // An ASSERT inside the lambda leaves only the lambda, so the remaining checks of this handler
    // are skipped, not the whole test.
    ASSERT_TRUE(guide->Picture);
    EXPECT_EQ(guide->Picture->Width(), 40);
    EXPECT_EQ(guide->LabelImageName->Caption(), "plan scan.jpg");
    // Rows are blue, green, red: the red the picture was made of is last.
    EXPECT_GT(guide->Picture->ScanLine(5)[2], 150);
    EXPECT_LT(guide->Picture->ScanLine(5)[0], 120);

    ExpectOpenDialog((root / "broken.jpg").string());
    // The box's answer is queued before the click that triggers it, along with checks on its text
    // and caption.
    ExpectMessageBox(IDOK, [](const String& text, const String& caption, int) {
      EXPECT_EQ(text, "The picture \"broken.jpg\" cannot be read: not a valid picture.");
      EXPECT_EQ(caption, "Sketch image guide menu");
    });
    Click(guide->ButtonLoadImage);
    // A failed load keeps the previous file name, picture and label.
    EXPECT_EQ(guide->ImageFileName, good);
    EXPECT_EQ(guide->Picture->Width(), 40);
    EXPECT_EQ(guide->LabelImageName->Caption(), "plan scan.jpg");

    Click(guide->ButtonShowHideImage);
    // One click toggles the guide to Shown 0 and sets its button back to the normal state.
    EXPECT_EQ(guide->Shown, 0);
    EXPECT_EQ(guide->ButtonShowHideImage->GetState(), BSNormal);
    Screenshot(f, "sketch-image-guide");
    Click(guide->ButtonOk);
  });
  EXPECT_EQ(guide->ShowModal(), mrOk);
}

TEST_F(GuideAndImport, ImportWritesWhereTheLibraryReadsAndAsksBeforeReplacing) {
  MakeAll();
  // The trailing slash lets the data paths below be appended directly.
  const std::string program = (root / "program").string() + "/";
  const std::string photo = Picture("Terracotta tiles.jpg", 300, 200, 120);
  int hidden = 0, shown = 0, changed = 0;
  // Each hook counts its calls: one successful import must call each exactly once, and later
  // refused or failed imports must leave changed at 1.
  frmImportTex->HideLibrary = [&] { ++hidden; };
  frmImportTex->ShowLibrary = [&] { ++shown; };
  frmImportTex->LibraryChanged = [&] { ++changed; };
  // SourcePath points at a category's thumbs folder; the import writes into the Custom folders of
  // the same library, Floors here.
  frmImportTex->SourcePath = program + "data/Floors/thumbs/Ceramic";

  ExpectModal("frmImportTex", [&](TForm*) {
    EXPECT_EQ(frmImportTex->LabelResizingInfo->Caption(),
              "The image will be resized to two-pow width and height. Aspect ratio will be modified.");
    EXPECT_EQ(frmImportTex->LabelFilename->Caption(), "Press button to choose the file to import as texture");
    ExpectOpenDialog(photo);
    Click(frmImportTex->ButtonLoadImage);
    // The suggested name is the file name without its extension.
    EXPECT_EQ(frmImportTex->EditAsName->Text(), "Terracotta tiles");
    EXPECT_EQ(frmImportTex->LabelFilename->Caption(), TfrmImportTex::ShownPath(photo));
    Screenshot(frmImportTex, "import-texture");
    Click(frmImportTex->BtnOk);
  });
  EXPECT_EQ(frmImportTex->ShowModal(), mrOk);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(changed, 1);
  const std::string texture = program + "data/Floors/Textures/Custom/Terracotta tiles.jpg";
  const std::string thumbnail = program + "data/Floors/thumbs/Custom/Terracotta tiles.jpg";
  ryn::roomsmith::RgbPicture t, th;
  ASSERT_TRUE(ryn::roomsmith::ReadJpegFile(texture, t));
  // 300 by 200 becomes 256 by 128: for both sides here, the largest power of two not above the
  // source size.
  EXPECT_EQ(t.width, 256);
  EXPECT_EQ(t.height, 128);
  ASSERT_TRUE(ryn::roomsmith::ReadJpegFile(thumbnail, th));
  EXPECT_EQ(th.width, 106);
  EXPECT_EQ(th.height, 66);

  // The same name again: the question comes, and No leaves the file alone.
  const auto before = fs::last_write_time(texture);
  const std::string other = Picture("other.jpg", 64, 64, 10);
  ExpectModal("frmImportTex", [&](TForm*) {
    ExpectOpenDialog(other);
    Click(frmImportTex->ButtonLoadImage);
    // The name is changed after loading so that it collides with the texture imported before.
    frmImportTex->EditAsName->SetText("Terracotta tiles");
    ExpectMessageBox(IDNO, [](const String& text, const String&, int flags) {
      EXPECT_NE(text.find("Terracotta tiles"), std::string::npos);
      // Masking with 0xF keeps the MessageBox button-type bits, which must ask Yes or No.
      EXPECT_EQ(flags & 0xF, MB_YESNO);
    });
    Click(frmImportTex->BtnOk);
  });
  frmImportTex->ShowModal();
  ASSERT_TRUE(ryn::roomsmith::ReadJpegFile(texture, t));
  EXPECT_EQ(t.width, 256);
  // An unchanged write time shows that answering No wrote nothing.
  EXPECT_EQ(fs::last_write_time(texture), before);
  EXPECT_EQ(changed, 1);

  // A picture that cannot be read is named with the reason, and nothing is written.
  { std::ofstream(root / "Slate.jpg") << "no jpeg here"; }
  ExpectModal("frmImportTex", [&](TForm*) {
    ExpectOpenDialog((root / "Slate.jpg").string());
    Click(frmImportTex->ButtonLoadImage);
    ExpectMessageBox(IDOK, [](const String& text, const String& caption, int) {
      EXPECT_EQ(text, "The picture \"Slate.jpg\" cannot be read: not a valid picture.");
      EXPECT_EQ(caption, "Add image file as...");
    });
    Click(frmImportTex->BtnOk);
  });
  frmImportTex->ShowModal();
  // The unreadable picture left no texture, and changed stays at 1.
  EXPECT_FALSE(fs::exists(program + "data/Floors/Textures/Custom/Slate.jpg"));
  EXPECT_EQ(changed, 1);

  // A name that leaves nothing to store under keeps the dialog open.
  ExpectModal("frmImportTex", [&](TForm*) {
    ExpectOpenDialog(other);
    Click(frmImportTex->ButtonLoadImage);
    frmImportTex->EditAsName->SetText(" .. ");
    Click(frmImportTex->BtnOk);
    // The result is still mrNone after OK, so the click was refused and the window stays open
    // until Cancel.
    EXPECT_EQ(frmImportTex->ModalResult(), mrNone);
    Click(frmImportTex->BtnCancel);
  });
  EXPECT_EQ(frmImportTex->ShowModal(), mrCancel);
  EXPECT_EQ(fs::directory_iterator(program + "data/Floors/thumbs/Custom") == fs::directory_iterator(), false);
  // Only the Terracotta thumbnail from the first import is there; the refused, unreadable and
  // cancelled imports added none.
  EXPECT_EQ(std::distance(fs::directory_iterator(program + "data/Floors/thumbs/Custom"), fs::directory_iterator()), 1);
}

// A custom texture the user made read-only is kept unless the user says yes
// to replacing it; one that cannot be stored says why.
TEST_F(GuideAndImport, ImportKeepsAReadOnlyTextureAndTellsWhyAFileCannotBeStored) {
  MakeAll();
  const std::string program = (root / "program").string() + "/";
  frmImportTex->HideLibrary = [] {};
  frmImportTex->ShowLibrary = [] {};
  const std::string photo = Picture("Slate.jpg", 64, 32, 60);
  // Each import sets SourcePath to the given library's Stone thumbs, loads the same photo, runs
  // answers to queue message box replies before OK, and shows the dialog within the call, so the
  // referenced answers outlive the handler.
  const auto import = [&](const std::string& library, const std::function<void()>& answers) {
    frmImportTex->SourcePath = program + "data/" + library + "/thumbs/Stone";
    ExpectModal("frmImportTex", [&](TForm*) {
      ExpectOpenDialog(photo);
      Click(frmImportTex->ButtonLoadImage);
      answers();
      Click(frmImportTex->BtnOk);
    });
    frmImportTex->ShowModal();
    EXPECT_EQ(PendingScripts(), 0);
  };
  const std::string thumbnail = program + "data/Floors/thumbs/Custom/Slate.jpg";
  import("Floors", [] {});
  ASSERT_TRUE(fs::exists(thumbnail));
  // Owner read-only, so replacing the thumbnail needs a second question.
  fs::permissions(thumbnail, fs::perms::owner_read);
  const auto before = fs::last_write_time(thumbnail);
  import("Floors", [] {
    ExpectMessageBox(IDYES);  // it exists already: replace it
    ExpectMessageBox(IDNO, [](const String& text, const String& caption, int) {
      EXPECT_EQ(text, "\"Slate.jpg\" is read-only. Do you want to replace it?");
      EXPECT_EQ(caption, "Add image file as...");
    });
  });
  EXPECT_EQ(fs::last_write_time(thumbnail), before);
  import("Floors", [] {
    ExpectMessageBox(IDYES);
    ExpectMessageBox(IDYES);
  });
  EXPECT_NE(fs::last_write_time(thumbnail), before);

  // A file where the library's custom folder should be.
  fs::create_directories(program + "data/Walls/Textures");
  { std::ofstream(program + "data/Walls/Textures/Custom") << "in the way"; }
  // A regular file named Custom stands where the Walls library's folder belongs, so storing fails
  // and frmSaveFileError shows the reason.
  String shown;
  import("Walls", [&shown] {
    ExpectModal("frmSaveFileError", [&shown](TForm* f) {
      shown = static_cast<TfrmSaveFileError*>(f)->LabelText->Caption();
      f->SetModalResult(mrOk);
    });
  });
  // The fixed save error text, a blank line, then the file name and why it failed.
  EXPECT_EQ(shown, "There was an error writing file. Perhaps the image is too big to save\n\n"
                   "Slate.jpg: the folder does not exist.");
}

TEST(ImportPathLabel, LongPathsShowTheirLastCharacters) {
  const String shortPath(45, 'a');
  EXPECT_EQ(TfrmImportTex::ShownPath(shortPath), shortPath);
  // "/home/user/" is 11 characters, plus 35, making 46: one over the 45 that are shown whole, so
  // only the first character is dropped behind "...".
  const String longPath = "/home/user/" + String(35, 'b');  // 46 characters
  EXPECT_EQ(TfrmImportTex::ShownPath(longPath), "..." + longPath.substr(1));
}

}  // namespace
