#include "walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "fisheye_roads.h"
#include "frmCrop.h"
#include "frmMessageBox.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "support/Harness.h"
#include "support/failing_allocator.h"
#include "support/temp_folder.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/internal/QtGraphics.h"

using namespace vcltest;
namespace refusing = rtest::failing_allocator;

namespace walk {

namespace {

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
  for (std::size_t s = 0; s < plan.size(); ++s) text += (s ? "," : "") + std::to_string(plan[s]);
  return text;
}

Plan PlanOf(const std::string& text, std::size_t steps) {
  Plan plan(steps, 0);
  std::istringstream in(text);
  std::string n;
  for (std::size_t s = 0; s < steps && std::getline(in, n, ','); ++s) plan[s] = std::stoull(n);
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
  // Refused to the panorama viewer's library, which answers a viewer it
  // cannot make with none, and the windows take no viewer in silence.
  bool inViewer = false;
};

struct Walk {
  Road* road = nullptr;
  Plan plan;
  std::vector<StepLog> steps;
  std::vector<std::string> messages;      // the program's own box, in order
  std::vector<std::string> toolkitBoxes;  // the toolkit's message boxes
  std::vector<std::string> unexpected;    // windows the walk did not expect
  int runs = 0;                           // stitching runs started
  int step = 0;                           // the step the user is at
  bool cropReached = false;
  // Actions at a step before the crop window's once the crop window had
  // shown, and whether a stitching run was refused something by then.
  int lost = 0;
  bool runRefusedAfterCrop = false;
  int actions = 0;
  std::string saveFolder;
  std::string stuck;  // why the walk stopped before the end
};
Walk* gWalk = nullptr;

std::string ScreenshotName(const std::string& what) {
  return std::string("walk-") + gWalk->road->Name() + Env("RYN_ALLOC_WALK_NUMBER") + "-" + what;
}

// The user at every modal window of the road: as the road goes, or Ok to
// whatever the program says.
void AnswerModal(TForm* form) {
  if (gWalk->road->Answer(form)) return;
  const String name = form->Name();
  if (name == "frmMessageBox") {
    const String text = frmMessageBox->LabelMessage->Caption();
    gWalk->messages.push_back(text);
    if (refusing::Refused()) {
      gWalk->steps[gWalk->step].told = true;
      if (Env("RYN_ALLOC_WALK_SCREENSHOTS") == "1")
        Screenshot(form, ScreenshotName(std::to_string(gWalk->messages.size())));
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
  } else if (name == "frmStitchingProgress") {
    ++gWalk->runs;
  } else if (name != "frmLoadingImages" && name != "frmPointsSelectionProgress") {
    Unexpected(form);
  }
}

// The picture dialogs: the road's pictures to open, the file of the format
// being saved.
class WalkDialogs : public TDialogService {
 public:
  explicit WalkDialogs(std::string shots) : shots_(std::move(shots)) {}
  bool ExecuteFileDialog(TOpenDialog& d) override {
    d.Files()->Clear();
    if (d.IsSaveDialog()) {
      const String file = gWalk->road->SaveFile(gWalk->step);
      if (file.empty()) return false;
      d.SetFileName(file);
      d.Files()->Add(file);
      return true;
    }
    return gWalk->road->Open(d, shots_);
  }
  bool ExecuteColorDialog(TColorDialog&) override { return false; }
  int MessageBox(const String& text, const String&, int) override {
    gWalk->toolkitBoxes.push_back(text);
    return IDOK;
  }

 private:
  std::string shots_;
};

// The pictures the toolkit allocates for the class library's bitmaps count
// as the program's own.
bool RefuseBitmap(std::size_t bytes) { return refusing::Refuses(bytes); }

void TakeStep(int s) {
  Walk& w = *gWalk;
  StepLog& log = w.steps[s];
  if (w.cropReached && w.road->CropStep() >= 0 && s < w.road->CropStep()) ++w.lost;
  // Only a step's first attempt is refused anything: the walk then sees
  // whether the program goes on with the same step.
  refusing::Arm(kLargeBytes, log.attempted ? 0 : w.plan[s], Env("RYN_ALLOC_WALK_STACKS") == "1");
  const bool first = !log.attempted;
  log.attempted = true;
  w.step = s;
  w.road->Take(s);
  Pump(10);
  if (first) log.counted = refusing::Counted();
  if (refusing::Refused() && !log.refused) {
    log.refused = true;
    log.refusedBytes = refusing::RefusedBytes();
    log.refusedBy = refusing::RefusedCaller();
    log.inViewer = refusing::RefusedIn("libpanoRyn");
    if (w.cropReached && w.road->RunStep(s)) w.runRefusedAfterCrop = true;
  }
  refusing::Disarm();
  if (frmCrop->Visible()) w.cropReached = true;
}

void WriteReport(const Walk& w, const std::string& path) {
  std::ofstream out(path);
  for (std::size_t s = 0; s < w.steps.size(); ++s) {
    const StepLog& l = w.steps[s];
    out << "step " << s << " counted " << l.counted << "\n";
    if (l.refused)
      out << "refused " << s << " told " << l.told << " viewer " << l.inViewer << " bytes " << l.refusedBytes
          << " by " << l.refusedBy << "\n";
  }
  out << "finished " << w.road->Finished() << "\n";
  out << "runs " << w.runs << "\n";
  out << "lost " << w.lost << "\n";
  out << "run_refused_after_crop " << w.runRefusedAfterCrop << "\n";
  out << "actions " << w.actions << "\n";
  out << "escaped " << ExceptionsCaughtAtDelivery() << "\n";
  for (const std::string& m : w.messages) out << "message " << m << "\n";
  for (const std::string& t : w.toolkitBoxes) out << "toolkit_box " << t << "\n";
  for (const std::string& u : w.unexpected) out << "unexpected " << u << "\n";
  if (!w.stuck.empty()) out << "stuck " << w.stuck << "\n";
}

// ---- the walks, each in a process of its own ------------------------------

// Far more than a walk takes in the sanitizer build on two cores.
constexpr int kWalkSeconds = 300;

struct Walked {
  bool hung = false;   // ended after kWalkSeconds
  int status = 0;      // the child's wait status
  std::string report;  // what it saw
  std::string output;  // what it printed
};

Walked WalkInChild(Road& road, const Plan& plan, const std::string& shots, int number) {
  rtest::TempFolder folder;
  const std::string reportPath = folder.path() + "/report", outputPath = folder.path() + "/output";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RYN_ALLOC_WALK_ROAD", road.Name(), 1);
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
  // A walk that hangs (a modal window nobody can end) is ended here and
  // reported, so that the entry still tells which plan it was.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWalkSeconds);
  while (::waitpid(pid, &w.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &w.status, 0);
      w.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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

std::string StepName(const Road& road, const std::string& refusedLine) {
  const int step = std::atoi(refusedLine.c_str());
  const std::vector<std::string> steps = road.Steps();
  return step >= 0 && step < static_cast<int>(steps.size()) ? steps[step] : "step " + std::to_string(step);
}

// What every walk must show.
void ExpectSound(const Road& road, const Walked& w, const Plan& plan) {
  SCOPED_TRACE(std::string("the ") + road.Name() + " walk refusing " + PlanText(plan));
  const std::string tail = w.output.size() > 8000 ? w.output.substr(w.output.size() - 8000) : w.output;
  ASSERT_FALSE(w.hung) << "the walk did not end within " << kWalkSeconds << " seconds\n" << tail;
  ASSERT_TRUE(WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0)
      << "the walk ended with status " << w.status << "\n" << w.report << tail;
  EXPECT_EQ(w.output.find("Sanitizer"), std::string::npos) << tail;
  EXPECT_EQ(w.output.find("runtime error"), std::string::npos) << tail;
  EXPECT_EQ(Line(w.report, "finished"), "1") << "the road did not go on to its end\n" << w.report;
  EXPECT_EQ(Line(w.report, "escaped"), "0") << "an exception passed through the toolkit\n" << w.report << tail;
  // Back before the crop window without a run that ran out of memory: the
  // panorama was lost after the crop window had it.
  if (Line(w.report, "run_refused_after_crop") != "1") {
    EXPECT_EQ(Line(w.report, "lost"), "0") << "the panorama was lost after the crop window had it\n" << w.report;
  }
  EXPECT_TRUE(Lines(w.report, "toolkit_box").empty()) << "a message outside the program's box\n" << w.report;
  EXPECT_TRUE(Lines(w.report, "unexpected").empty()) << w.report;
  for (const std::string& m : Lines(w.report, "message")) {
    EXPECT_EQ(m.find("bad_alloc"), std::string::npos) << m;
    EXPECT_EQ(m.find("std::"), std::string::npos) << m;
  }
  for (const std::string& r : Lines(w.report, "refused")) {
    if (r.find(" viewer 1 ") != std::string::npos) continue;
    EXPECT_NE(r.find(" told 1 "), std::string::npos)
        << "a refusal in the " << StepName(road, r) << " was not said in the program's box: " << r << "\n"
        << w.report;
  }
}

// The allocations a step made in the counting walk.
std::uint64_t StepCount(const std::string& report, std::size_t step) {
  for (const std::string& l : Lines(report, "step"))
    if (l.rfind(std::to_string(step) + " counted ", 0) == 0) return std::stoull(l.substr(l.rfind(' ') + 1));
  return 0;
}

// Walk j's plan: in each step every allocation in turn where the step made
// no more than there are walks, else the jth of a seeded sample of them.
Plan PlanOfWalk(const Road& road, const std::vector<std::uint64_t>& counted, int j) {
  Plan plan(counted.size(), 0);
  const auto walks = static_cast<std::uint64_t>(road.Walks());
  for (std::size_t s = 0; s < counted.size(); ++s) {
    if (counted[s] == 0) continue;
    if (counted[s] <= walks) {
      plan[s] = static_cast<std::uint64_t>(j) % counted[s] + 1;
      continue;
    }
    std::vector<std::uint64_t> all(counted[s]);
    for (std::uint64_t n = 0; n < counted[s]; ++n) all[n] = n + 1;
    std::mt19937 seeded(road.Seed() + static_cast<unsigned>(s));
    std::shuffle(all.begin(), all.end(), seeded);
    plan[s] = all[static_cast<std::size_t>(j)];
  }
  return plan;
}

}  // namespace

// ---- what the roads use -------------------------------------------------------------

int CurrentStep() { return gWalk ? gWalk->step : -1; }

const std::string& SaveFolder() { return gWalk->saveFolder; }

void Stuck(const std::string& why) {
  if (gWalk && gWalk->stuck.empty()) gWalk->stuck = why;
}

void Unexpected(TForm* form) {
  gWalk->unexpected.push_back(form->Name());
  form->Hide();
}

bool SaveWindowIdle() {
  return WaitUntil([] { return !frmSavePanorama->Busy() && !frmSavePanorama->SaveWaiting(); }, 20000);
}

bool SaveInFormat(int format) {
  auto* box = static_cast<QComboBox*>(WidgetOf(frmSavePanorama->ComboBoxFormat));
  if (box->currentIndex() != format) {
    // The list opened and the entry clicked in the toolkit's popup.
    box->showPopup();
    QAbstractItemView* list = box->view();
    WaitUntil([list] { return list->isVisible(); }, 2000);
    const QRect item = list->visualRect(list->model()->index(format, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  }
  if (!SaveWindowIdle()) {
    Stuck("the save window stays busy after the format was chosen");
    return false;
  }
  if (!frmSavePanorama->Visible() || frmSavePanorama->Format() != format) return false;
  Click(frmSavePanorama->ButtonNext);
  if (!SaveWindowIdle()) {
    Stuck("the save window stays busy after Save");
    return false;
  }
  return !frmSavePanorama->Visible() && frmCrop->Visible();
}

Road* RoadNamed(const std::string& name) {
  for (Road* road : {&RowRoad(), &CubeRoad()})
    if (name == road->Name()) return road;
  return nullptr;
}

void WalkHere(Road& road) {
  std::string shotsFolder = Env("RYN_ALLOC_WALK_SHOTS_FOLDER");
  rtest::TempFolder ownShots;
  if (shotsFolder.empty()) {
    shotsFolder = ownShots.path();
    road.WriteShots(shotsFolder);
  }
  roads::FreshProgram program;
  Walk w;
  w.road = &road;
  w.plan = PlanOf(Env("RYN_ALLOC_WALK_PLAN"), road.Steps().size());
  w.steps.resize(road.Steps().size());
  w.saveFolder = program.PathOf("");
  gWalk = &w;
  WalkDialogs dialogs(shotsFolder);
  TDialogService* before = DialogService();
  SetDialogService(&dialogs);
  SetModalHook(AnswerModal);
  SetImageAllocationHook(&RefuseBitmap);

  namespace upd = ryn::updater;
  const upd::UpdateDescription d = upd::StitcherUpdateDescription();
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", upd::DateText(upd::AddDays(upd::LocalToday(), 30)));
  frmStitchingSelection->Show();
  // The welcome tip, 10 ms after the window shows.
  Pump(100);

  while (!road.Finished() && w.actions < road.MostActions() && w.stuck.empty()) {
    // The way to a smaller size after a run that ran out of memory opens its
    // window from a timer of its own: the user waits for it.
    WaitUntil([&road] { return road.Next() >= 0; }, 10000);
    const int s = road.Next();
    if (s < 0) {
      Stuck("no window of the road shows");
      break;
    }
    if (frmCrop->Visible()) w.cropReached = true;
    ++w.actions;
    TakeStep(s);
  }
  SetImageAllocationHook(nullptr);
  if (!road.Finished() && w.stuck.empty()) Stuck("still not at the end after " + std::to_string(w.actions) + " actions");
  if (!w.stuck.empty()) {
    // Where the user was left.
    w.stuck += ", showing";
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->Visible()) w.stuck += " " + Screen->Forms(i)->Name();
  }
  if (frmCrop->Visible() && Env("RYN_ALLOC_WALK_SCREENSHOTS") == "1") Screenshot(frmCrop, ScreenshotName("end"));
  WriteReport(w, Env("RYN_ALLOC_WALK_REPORT", "/dev/stdout"));
  SetDialogService(before);
  gWalk = nullptr;
}

void WalkShard(Road& road, int shard) {
  rtest::TempFolder shots;
  road.WriteShots(shots.path());
  const std::vector<std::string> names = road.Steps();
  if (const std::string one = Env("RYN_ALLOC_WALK_ONE"); !one.empty()) {
    if (shard != 0) {
      GTEST_SKIP() << "the one plan is walked by the first shard";
    }
    const Plan plan = PlanOf(one, names.size());
    const Walked w = WalkInChild(road, plan, shots.path(), 1);
    std::printf("%s\n%s\n", w.report.c_str(), w.output.c_str());
    ExpectSound(road, w, plan);
    return;
  }
  const Walked counting = WalkInChild(road, Plan(names.size(), 0), shots.path(), 0);
  ExpectSound(road, counting, Plan(names.size(), 0));
  std::vector<std::uint64_t> counted(names.size());
  for (std::size_t s = 0; s < names.size(); ++s) {
    counted[s] = StepCount(counting.report, s);
    std::printf("the %s makes %llu allocations of %zu bytes or more\n", names[s].c_str(),
                static_cast<unsigned long long>(counted[s]), kLargeBytes);
    EXPECT_GT(counted[s], 0u) << "nothing to refuse in the " << names[s];
  }
  for (int j = shard; j < road.Walks(); j += road.Shards()) {
    const Plan plan = PlanOfWalk(road, counted, j);
    const Walked w = WalkInChild(road, plan, shots.path(), j + 1);
    std::printf("walk %d refusing %s:\n", j + 1, PlanText(plan).c_str());
    for (const std::string& r : Lines(w.report, "refused")) {
      const std::size_t told = r.find(" told");
      std::printf("  in the %s: %s\n", StepName(road, r).c_str(), r.substr(told == std::string::npos ? 0 : told + 1).c_str());
    }
    for (const std::string& m : Lines(w.report, "message")) std::printf("  said: %s\n", m.c_str());
    std::fflush(stdout);
    ExpectSound(road, w, plan);
  }
}

}  // namespace walk
