// The stitcher's whole road with its large allocations refused, one at a
// time: the load of a row of eight shots, the stitching run, the crop
// window's Continue and a save in each format (JPEG, BMP, six cube faces,
// the layered document), all through the program's windows as a user goes
// them. A first walk counts, step by step, the program's allocations of at
// least kLargeBytes. Then each walk j refuses, in every step, the jth of
// that step's allocations (every one in turn where a step makes no more
// than there are walks, a seeded sample of them in the run and wherever a
// step makes more), each walk in a process of its own. Whatever a refusal
// hits, the program says so in its own box, nothing it throws passes
// through the toolkit, it goes on (the walk takes the step again, and the
// road still ends with all four files saved), the panorama is kept
// wherever the step lets it be (nothing after the crop window's first
// showing needs a second run), and the process ends cleanly: in the
// sanitizer build no report and no leak.
//
// The walks are shared out among entries of their own (Shard0 ...), each
// of which counts first, to keep every entry within the time a test may
// take in the sanitizer build on two cores. By hand,
// RYN_ALLOC_WALK_ONE=k0,k1,...,k6 walks one plan (the allocation refused in
// each step, 0 for none) and prints the refused allocations' call stacks.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fisheye_roads.h"
#include "frmCrop.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "support/Harness.h"
#include "support/failing_allocator.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;
namespace refusing = rtest::failing_allocator;

namespace {

// The shots and their working copies, the panorama, its views and the
// saves' buffers lie above this; the windows' own small things below it.
constexpr std::size_t kLargeBytes = 64 * 1024;
// Each walk takes 10 to 20 seconds in the sanitizer build (two stitching
// runs where the run's refusal sends the pictures to be loaded again): four
// walks and the count make an entry of one to two minutes on two cores.
constexpr int kShards = 6;
constexpr int kWalks = 24;

constexpr int kSteps = 7;
const char* const kStepNames[kSteps] = {"load",     "run",      "crop window's Continue", "JPEG save",
                                        "BMP save", "cube faces' save", "layered document's save"};
constexpr int kFirstSave = 3;
const TfrmSavePanorama::TSaveFormat kFormats[] = {TfrmSavePanorama::sfJPEG, TfrmSavePanorama::sfBMP,
                                                   TfrmSavePanorama::sfCubeFaces, TfrmSavePanorama::sfPSD};
const char* const kFileNames[] = {"panorama.jpg", "panorama.bmp", "cube.bmp", "panorama.psd"};
using Plan = std::array<std::uint64_t, kSteps>;

std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PlanText(const Plan& plan) {
  std::string text;
  for (int s = 0; s < kSteps; ++s) text += (s ? "," : "") + std::to_string(plan[s]);
  return text;
}

Plan PlanOf(const std::string& text) {
  Plan plan{};
  std::istringstream in(text);
  std::string n;
  for (int s = 0; s < kSteps && std::getline(in, n, ','); ++s) plan[s] = std::stoull(n);
  return plan;
}

// ---- the child: one walk of the road --------------------------------------

struct StepLog {
  bool attempted = false;
  std::uint64_t counted = 0;  // in the step's first attempt
  bool refused = false;
  std::size_t refusedBytes = 0;
  std::string refusedBy;
  bool told = false;  // the program's box spoke after the refusal
};

struct Walk {
  Plan plan{};
  StepLog steps[kSteps];
  std::vector<std::string> messages;      // the program's own box, in order
  std::vector<std::string> toolkitBoxes;  // the toolkit's message boxes
  std::vector<std::string> unexpected;    // windows the walk did not expect
  int runs = 0;                           // stitching runs started
  int runsAfterCrop = 0;                  // ...of them after the crop window first showed
  int step = 0;                           // the step the user is at
  bool cropReached = false;
  bool saved[4] = {false, false, false, false};
  int actions = 0;
  std::string stuck;  // why the walk stopped before the end
};
Walk* gWalk = nullptr;

// The user at every modal window of the road: as the road goes, or Ok to
// whatever the program says.
void AnswerModal(TForm* form) {
  const String name = form->Name();
  if (name == "frmMessageBox") {
    const String text = frmMessageBox->LabelMessage->Caption();
    gWalk->messages.push_back(text);
    if (refusing::Refused()) {
      gWalk->steps[gWalk->step].told = true;
      if (Env("RYN_ALLOC_WALK_SCREENSHOTS") == "1")
        Screenshot(form, "walk" + Env("RYN_ALLOC_WALK_NUMBER") + "-" + std::to_string(gWalk->messages.size()));
    }
    // Asked whether to place the control points by hand: no, the run again.
    if (text.rfind("Sorry, no pictures parameters", 0) == 0)
      Click(frmMessageBox->ButtonNo);
    else
      KeyToWindow(form, VK_RETURN);
  } else if (name == "frmHelpTip") {
    Click(Find<TControl>(form, "ButtonOK"));
  } else if (name == "frmResize") {
    Click(Find<TControl>(form, "ButtonOk"));
  } else if (name == "frmAdvancedStitchingSettings") {
    // The lens the shots were taken with, forced: the run then searches
    // only the shots' aims, which halves its time.
    if (!Find<TCheckBox>(form, "CheckBoxForceLens")->Checked()) Click(Find<TControl>(form, "LabelForceLens"));
    auto* edit = Find<TEdit>(form, "EditLensDegrees");
    edit->SetText("31.18");
    Key(edit, VK_RETURN);
    Click(Find<TControl>(form, "ButtonOK"));
  } else if (name == "frmORStitchingSettings") {
    Click(Find<TControl>(form, "ButtonFull"));
  } else if (name == "frmStitchingModeSelection") {
    Click(Find<TControl>(form, "ButtonAutomatic"));
  } else if (name == "frmStitchingProgress") {
    ++gWalk->runs;
    if (gWalk->cropReached) ++gWalk->runsAfterCrop;
  } else if (name != "frmLoadingImages") {
    gWalk->unexpected.push_back(name);
    form->Hide();
  }
}

// The picture dialogs: the row's shots to open, the file of the format
// being saved.
class WalkDialogs : public TDialogService {
 public:
  WalkDialogs(std::vector<String> shots, std::string folder) : shots_(std::move(shots)), folder_(std::move(folder)) {}
  bool ExecuteFileDialog(TOpenDialog& d) override {
    d.Files()->Clear();
    if (d.IsSaveDialog()) {
      if (gWalk->step < kFirstSave) return false;
      d.SetFileName(folder_ + "/" + kFileNames[gWalk->step - kFirstSave]);
      d.Files()->Add(d.FileName());
      return true;
    }
    for (const String& s : shots_) d.Files()->Add(s);
    d.SetFileName(shots_.front());
    return true;
  }
  bool ExecuteColorDialog(TColorDialog&) override { return false; }
  int MessageBox(const String& text, const String&, int) override {
    gWalk->toolkitBoxes.push_back(text);
    return IDOK;
  }

 private:
  std::vector<String> shots_;
  std::string folder_;
};

// The format chosen from the save window's list as a user does: the list
// opened, the entry clicked in the toolkit's popup.
void ChooseFormat(int index) {
  auto* box = static_cast<QComboBox*>(WidgetOf(frmSavePanorama->ComboBoxFormat));
  if (box->currentIndex() == index) return;
  box->showPopup();
  QAbstractItemView* list = box->view();
  WaitUntil([list] { return list->isVisible(); }, 2000);
  const QRect item = list->visualRect(list->model()->index(index, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
}

// The save window's stages run to their end within the handler that starts
// them; a window still busy a while after is one that will stay so.
bool SaveWindowIdle() {
  return WaitUntil([] { return !frmSavePanorama->Busy() && !frmSavePanorama->SaveWaiting(); }, 20000);
}

bool AnyWizardWindow() {
  return frmSavePanorama->Visible() || frmCrop->Visible() || frmORMain->Visible() || frmStitchingSelection->Visible();
}

// The user's next action, by the wizard window showing; false when none
// shows. The way to a smaller size after a run that ran out of memory opens
// its window from a timer of its own: the user waits for it.
bool Act() {
  WaitUntil(AnyWizardWindow, 10000);
  if (frmSavePanorama->Visible()) {
    int next = 0;
    while (next < 4 && gWalk->saved[next]) ++next;
    gWalk->step = kFirstSave + next;
    return true;
  }
  if (frmCrop->Visible()) {
    gWalk->cropReached = true;
    gWalk->step = 2;
  } else if (frmORMain->Visible()) {
    gWalk->step = 1;
  } else if (frmStitchingSelection->Visible()) {
    gWalk->step = 0;
  } else {
    return false;
  }
  return true;
}

void TakeStep() {
  const int s = gWalk->step;
  StepLog& log = gWalk->steps[s];
  // Only a step's first attempt is refused anything: the walk then sees
  // whether the program goes on with the same step.
  refusing::Arm(kLargeBytes, log.attempted ? 0 : gWalk->plan[s], Env("RYN_ALLOC_WALK_STACKS") == "1");
  const bool first = !log.attempted;
  log.attempted = true;
  switch (s) {
    case 0: Click(frmStitchingSelection->ButtonOneRow); break;
    case 1:
      Click(frmORMain->ButtonSettings);
      Click(frmORMain->ButtonNext);
      break;
    case 2: Click(frmCrop->ButtonNext); break;
    default: {
      const int format = s - kFirstSave;
      ChooseFormat(kFormats[format]);
      if (!SaveWindowIdle()) {
        gWalk->stuck = "the save window stays busy after the format was chosen";
        break;
      }
      if (frmSavePanorama->Visible() && frmSavePanorama->Format() == kFormats[format]) {
        Click(frmSavePanorama->ButtonNext);
        if (!SaveWindowIdle()) {
          gWalk->stuck = "the save window stays busy after Save";
          break;
        }
        if (!frmSavePanorama->Visible() && frmCrop->Visible()) gWalk->saved[format] = true;
      }
    }
  }
  Pump(10);
  if (first) log.counted = refusing::Counted();
  if (refusing::Refused() && !log.refused) {
    log.refused = true;
    log.refusedBytes = refusing::RefusedBytes();
    log.refusedBy = refusing::RefusedCaller();
  }
  refusing::Disarm();
}

bool AllSaved() { return std::all_of(std::begin(gWalk->saved), std::end(gWalk->saved), [](bool s) { return s; }); }

void WriteReport(const Walk& w, const std::string& path) {
  std::ofstream out(path);
  for (int s = 0; s < kSteps; ++s) {
    const StepLog& l = w.steps[s];
    out << "step " << s << " counted " << l.counted << "\n";
    if (l.refused)
      out << "refused " << s << " told " << l.told << " bytes " << l.refusedBytes << " by " << l.refusedBy << "\n";
  }
  out << "finished " << AllSaved() << "\n";
  out << "runs " << w.runs << "\n";
  out << "runs_after_crop " << w.runsAfterCrop << "\n";
  out << "actions " << w.actions << "\n";
  out << "escaped " << ExceptionsCaughtAtDelivery() << "\n";
  for (const std::string& m : w.messages) out << "message " << m << "\n";
  for (const std::string& t : w.toolkitBoxes) out << "toolkit_box " << t << "\n";
  for (const std::string& u : w.unexpected) out << "unexpected " << u << "\n";
  if (!w.stuck.empty()) out << "stuck " << w.stuck << "\n";
}

std::vector<String> ShotsIn(const std::string& folder) {
  std::vector<String> shots;
  for (int i = 0; i < 8; ++i) shots.push_back(folder + "/shot" + std::to_string(i) + ".jpg");
  return shots;
}

// Eight 240 x 180 shots round a full turn, 60-degree lens: small enough to
// walk the road many times, large enough to stitch by themselves.
void WriteShots(const std::string& folder) {
  const std::vector<String> shots = ShotsIn(folder);
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(rtest::SaveJpeg(shots[i], rtest::RectilinearShot(rtest::MoonPanorama(), 240, 180, 60, 45.0 * i, 0, 0), 92));
}

}  // namespace

// One walk, in the process of its own that a shard starts:
// RYN_ALLOC_WALK_PLAN names the allocation refused in each step (0: none),
// RYN_ALLOC_WALK_SHOTS_FOLDER holds the shots, RYN_ALLOC_WALK_REPORT is
// where the walk writes what it saw.
TEST(AllocationWalkChild, WalksTheRoad) {
  if (Env("RYN_ALLOC_WALK_PLAN").empty()) GTEST_SKIP() << "walked by the shards";
  std::string shotsFolder = Env("RYN_ALLOC_WALK_SHOTS_FOLDER");
  rtest::TempFolder ownShots;
  if (shotsFolder.empty()) {
    shotsFolder = ownShots.path();
    WriteShots(shotsFolder);
  }
  roads::FreshProgram program;
  Walk w;
  w.plan = PlanOf(Env("RYN_ALLOC_WALK_PLAN"));
  gWalk = &w;
  WalkDialogs dialogs(ShotsIn(shotsFolder), program.PathOf(""));
  TDialogService* before = DialogService();
  SetDialogService(&dialogs);
  SetModalHook(AnswerModal);

  namespace upd = ryn::updater;
  const upd::UpdateDescription d = upd::StitcherUpdateDescription();
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", upd::DateText(upd::AddDays(upd::LocalToday(), 30)));
  frmStitchingSelection->Show();
  // The welcome tip, 10 ms after the window shows.
  Pump(100);

  while (!AllSaved() && w.actions < 80 && w.stuck.empty()) {
    if (!Act()) {
      w.stuck = "no wizard window shows";
      break;
    }
    ++w.actions;
    TakeStep();
  }
  if (!AllSaved() && w.stuck.empty()) w.stuck = "still not saved after " + std::to_string(w.actions) + " actions";
  if (frmCrop->Visible() && Env("RYN_ALLOC_WALK_SCREENSHOTS") == "1")
    Screenshot(frmCrop, "walk" + Env("RYN_ALLOC_WALK_NUMBER") + "-end");
  WriteReport(w, Env("RYN_ALLOC_WALK_REPORT", "/dev/stdout"));
  SetDialogService(before);
  gWalk = nullptr;
}

namespace {

// ---- the walks, each in a process of its own ------------------------------

struct Walked {
  int status = 0;      // the child's wait status
  std::string report;  // what it saw
  std::string output;  // what it printed
};

Walked WalkInChild(const Plan& plan, const std::string& shots, int number) {
  rtest::TempFolder folder;
  const std::string reportPath = folder.path() + "/report", outputPath = folder.path() + "/output";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RYN_ALLOC_WALK_PLAN", PlanText(plan).c_str(), 1);
    ::setenv("RYN_ALLOC_WALK_SHOTS_FOLDER", shots.c_str(), 1);
    ::setenv("RYN_ALLOC_WALK_REPORT", reportPath.c_str(), 1);
    ::setenv("RYN_ALLOC_WALK_NUMBER", std::to_string(number).c_str(), 1);
    // A few walks leave the program's box and the end of the road to look at.
    ::setenv("RYN_ALLOC_WALK_SCREENSHOTS", number % 8 == 1 ? "1" : "0", 1);
    ::setenv("RYN_ALLOC_WALK_STACKS", "1", 1);
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl("/proc/self/exe", "allocation_walk", "--gtest_filter=AllocationWalkChild.WalksTheRoad", nullptr);
    ::_exit(127);
  }
  Walked w;
  ::waitpid(pid, &w.status, 0);
  w.report = ReadFile(reportPath);
  w.output = ReadFile(outputPath);
  return w;
}

std::vector<std::string> Lines(const std::string& report, const std::string& key) {
  std::vector<std::string> all;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " ", 0) == 0) all.push_back(line.substr(key.size() + 1));
  return all;
}

std::string Line(const std::string& report, const std::string& key) {
  const std::vector<std::string> all = Lines(report, key);
  return all.empty() ? std::string() : all.front();
}

// What every walk must show.
void ExpectSound(const Walked& w, const Plan& plan) {
  SCOPED_TRACE("the walk refusing " + PlanText(plan));
  const std::string tail = w.output.size() > 8000 ? w.output.substr(w.output.size() - 8000) : w.output;
  ASSERT_TRUE(WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0)
      << "the walk ended with status " << w.status << "\n" << w.report << tail;
  EXPECT_EQ(w.output.find("Sanitizer"), std::string::npos) << tail;
  EXPECT_EQ(w.output.find("runtime error"), std::string::npos) << tail;
  EXPECT_EQ(Line(w.report, "finished"), "1") << "the road did not go on to every save\n" << w.report;
  EXPECT_EQ(Line(w.report, "escaped"), "0") << "an exception passed through the toolkit\n" << w.report << tail;
  EXPECT_EQ(Line(w.report, "runs_after_crop"), "0") << "the panorama was lost after the crop window had it\n"
                                                    << w.report;
  EXPECT_TRUE(Lines(w.report, "toolkit_box").empty()) << "a message outside the program's box\n" << w.report;
  EXPECT_TRUE(Lines(w.report, "unexpected").empty()) << w.report;
  for (const std::string& m : Lines(w.report, "message")) {
    EXPECT_EQ(m.find("bad_alloc"), std::string::npos) << m;
    EXPECT_EQ(m.find("std::"), std::string::npos) << m;
  }
  for (const std::string& r : Lines(w.report, "refused")) {
    const int step = r[0] - '0';
    EXPECT_NE(r.find(" told 1 "), std::string::npos)
        << "a refusal in the " << kStepNames[step] << " was not said in the program's box: " << r << "\n"
        << w.report;
  }
}

// The allocations a step made in the counting walk.
std::uint64_t StepCount(const std::string& report, int step) {
  for (const std::string& l : Lines(report, "step"))
    if (l.rfind(std::to_string(step) + " counted ", 0) == 0) return std::stoull(l.substr(l.rfind(' ') + 1));
  return 0;
}

// Walk j's plan: in each step every allocation in turn where the step made
// no more than there are walks, else the jth of a seeded sample of them.
Plan PlanOfWalk(const std::uint64_t (&counted)[kSteps], int j) {
  Plan plan{};
  for (int s = 0; s < kSteps; ++s) {
    if (counted[s] == 0) continue;
    if (counted[s] <= static_cast<std::uint64_t>(kWalks)) {
      plan[s] = static_cast<std::uint64_t>(j) % counted[s] + 1;
      continue;
    }
    std::vector<std::uint64_t> all(counted[s]);
    for (std::uint64_t n = 0; n < counted[s]; ++n) all[n] = n + 1;
    std::mt19937 seeded(20240611 + s);
    std::shuffle(all.begin(), all.end(), seeded);
    plan[s] = all[static_cast<std::size_t>(j)];
  }
  return plan;
}

void WalkShard(int shard) {
  rtest::TempFolder shots;
  WriteShots(shots.path());
  if (const std::string one = Env("RYN_ALLOC_WALK_ONE"); !one.empty()) {
    if (shard != 0) GTEST_SKIP() << "the one plan is walked by the first shard";
    const Plan plan = PlanOf(one);
    const Walked w = WalkInChild(plan, shots.path(), 1);
    std::printf("%s\n%s\n", w.report.c_str(), w.output.c_str());
    ExpectSound(w, plan);
    return;
  }
  const Walked counting = WalkInChild(Plan{}, shots.path(), 0);
  ExpectSound(counting, Plan{});
  std::uint64_t counted[kSteps];
  for (int s = 0; s < kSteps; ++s) {
    counted[s] = StepCount(counting.report, s);
    std::printf("the %s makes %llu allocations of %zu bytes or more\n", kStepNames[s],
                static_cast<unsigned long long>(counted[s]), kLargeBytes);
    EXPECT_GT(counted[s], 0u) << "nothing to refuse in the " << kStepNames[s];
  }
  for (int j = shard; j < kWalks; j += kShards) {
    const Plan plan = PlanOfWalk(counted, j);
    const Walked w = WalkInChild(plan, shots.path(), j + 1);
    std::printf("walk %d refusing %s:\n", j + 1, PlanText(plan).c_str());
    for (const std::string& r : Lines(w.report, "refused"))
      std::printf("  in the %s: %s\n", kStepNames[r[0] - '0'], r.c_str() + 2);
    for (const std::string& m : Lines(w.report, "message")) std::printf("  said: %s\n", m.c_str());
    std::fflush(stdout);
    ExpectSound(w, plan);
  }
}

}  // namespace

TEST(AllocationWalk, Shard0) { WalkShard(0); }
TEST(AllocationWalk, Shard1) { WalkShard(1); }
TEST(AllocationWalk, Shard2) { WalkShard(2); }
TEST(AllocationWalk, Shard3) { WalkShard(3); }
TEST(AllocationWalk, Shard4) { WalkShard(4); }
TEST(AllocationWalk, Shard5) { WalkShard(5); }
