// The largest size the resize window names is one the whole road holds at:
// each kind of road walked, in a process of its own under a memory limit,
// from the optics selection through the resize window (a size far too large
// typed, the size it names then taken), the loading, the stitching run and
// the crop window to a saved panorama. Whatever the limit (an address-space
// limit, a memory cgroup alone or shared with another process, the working
// copies on a memory file system), the road ends in a saved panorama or in
// the message that memory ran out, never in an internal text or a kill.
//
// Each case starts this program again as a child that walks one road; the
// child writes what it saw into a report its parent reads. Run by hand with
// RYN_MEMORY_ROAD and the other variables below, the child also gives the
// memory figures of a road at other sizes and limits.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fisheye_road_shots.h"
#include "fisheye_roads.h"
#include "frmCubicMain.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmLoadingImages.h"
#include "frmOneFEMain.h"
#include "frmSavePanorama.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "memory_budget.h"
#include "support/Harness.h"
#include "support/small_disk.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::uint64_t StatusMiB(const char* key) {
  return ryn::KilobyteField(ryn::memory_detail::FileText("/proc/self/status"), key).value_or(0) / kMiB;
}

void RestartPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

bool WriteFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

std::string ReadFile(const std::string& path) { return ryn::memory_detail::FileText(path); }

// The memory cgroup this process belongs to (version 1), where children can
// be made; empty when there is none to write to.
std::string OwnMemoryGroup() {
  std::string group;
  ryn::memory_detail::FindPiece(ReadFile("/proc/self/cgroup"), '\n', [&](std::string_view line) {
    const std::size_t at = line.find(":memory:");
    if (at == std::string_view::npos) return false;
    group = "/sys/fs/cgroup/memory" + std::string(line.substr(at + 8));
    return true;
  });
  if (!group.empty() && group.back() == '/') group.pop_back();
  return ::access((group + "/cgroup.procs").c_str(), W_OK) == 0 ? group : std::string();
}

// A process that takes `bytes` of the group it is started in and holds them
// until it is ended: another program beside the stitcher.
pid_t StartMemoryHolder(const std::string& group, std::uint64_t bytes) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Only system calls from here: the parent's other threads may hold locks.
  WriteFile(group + "/cgroup.procs", std::to_string(::getpid()));
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED)
    for (std::uint64_t at = 0; at < bytes; at += 4096) static_cast<volatile char*>(p)[at] = 1;
  for (;;) ::pause();
}

// ---- the child: one road under one limit ----------------------------------

struct ChildReport {
  std::string named;  // the size the resize window named, "W x H"
  bool saved = false;
  std::vector<std::string> messages;  // every message box's text, in order
  // Resident before the load, at the load's height and at the height from
  // the run's Continue to the saved file; the address space at its height.
  std::uint64_t baseMiB = 0, loadMiB = 0, runMiB = 0, baseMappedMiB = 0, peakMappedMiB = 0, groupPeakMiB = 0;
  // The further saves asked for, those that ended back in the crop window,
  // and each one's peak resident memory from its Continue.
  int thenAsked = 0, thenSaved = 0;
  std::vector<double> thenPeakMiB;
  int panoramaWidth = 0, panoramaHeight = 0;
  double loadSeconds = 0;  // from the resize window's Ok to the source window shown
};

// What the roads cut: a row of eight ordinary shots round a full turn, three
// fisheyes a third of a turn apart, six cube faces; `side` is the longer side.
std::vector<String> CutShots(const std::string& kind, int side, const std::function<String(int)>& pathOf) {
  const rtest::Image& moon = rtest::MoonPanorama();
  std::vector<String> files;
  auto write = [&](const rtest::Image& image) {
    files.push_back(pathOf(static_cast<int>(files.size())));
    EXPECT_TRUE(rtest::SaveJpeg(files.back(), image, 92));
  };
  if (kind == "row") {
    for (int i = 0; i < 8; ++i) write(rtest::RectilinearShot(moon, side, side * 3 / 4, 60, 45.0 * i, 0, 0));
  } else if (kind == "fisheyes" || kind == "pair" || kind == "one") {
    // Three 185-degree shots a third of a turn apart, two of 195 degrees
    // back to back, or one of 190 degrees.
    const int shots = kind == "fisheyes" ? 3 : kind == "pair" ? 2 : 1;
    for (int i = 0; i < shots; ++i) {
      roads::ShotGeometry g;
      g.width = side;
      g.height = side * 2 / 3;
      g.cx = g.width / 2.0;
      g.cy = g.height / 2.0;
      g.radius = g.height / 2.0 - 4;
      g.lensFov = shots == 3 ? 185 : shots == 2 ? 195 : 190;
      g.yaw = 360.0 * i / shots;
      write(roads::Shot(moon, g));
    }
  } else if (kind == "annular") {
    // The ring as the "0-360" optic sees the scene, filling a square picture.
    write(rtest::AnnularPicture(moon, side, side, side / 2.0, side / 2.0, side / 2.0 - 4, 44, 132));
  } else {
    const double yaw[6] = {0, 90, 180, 270, 0, 0};
    const double pitch[6] = {0, 0, 0, 0, 90, -90};
    for (int f = 0; f < 6; ++f) write(rtest::RectilinearShot(moon, side, side, 90, yaw[f], pitch[f], 0));
  }
  return files;
}

// The size named in a refusal: "... the largest size they fit in memory at
// is W x H pixels."
std::string NamedSize(String refusal) {
  // The box breaks its lines where the words allow.
  for (char& c : refusal)
    if (c == '\n') c = ' ';
  const std::string marker = " at is ";
  const std::size_t at = refusal.rfind(marker);
  if (at == std::string::npos) return {};
  std::string size = refusal.substr(at + marker.size());
  return size.substr(0, size.find(" pixels"));
}

ChildReport WalkOneRoad(const std::string& kind, const std::string& limit, std::uint64_t budget,
                        const std::string& group, std::uint64_t held, int shotSide) {
  ChildReport report;
  pid_t holder = 0, taker = 0;
  if (!group.empty()) {
    WriteFile(group + "/cgroup.procs", std::to_string(::getpid()));
    // The group's limit lies `budget` above what the stitcher holds now,
    // with what the other process takes besides.
    const std::uint64_t usage = std::stoull(ReadFile(group + "/memory.usage_in_bytes"));
    WriteFile(group + "/memory.limit_in_bytes", std::to_string(usage + budget + held));
    if (held) holder = StartMemoryHolder(group, held);
    while (held && std::stoull(ReadFile(group + "/memory.usage_in_bytes")) < usage + held * 9 / 10) ::usleep(10000);
  }
  roads::FreshProgram program;
  const std::vector<String> shots =
      CutShots(kind, shotSide, [&](int i) { return program.PathOf(kind + std::to_string(i) + ".jpg"); });
  frmMessageBox->OnShow = [&report](TObject*) { report.messages.push_back(frmMessageBox->LabelMessage->Caption()); };
  if (limit == "address space") {
    // A budget above what the program holds once started, or a limit of the
    // whole process as `ulimit -v` sets it.
    const std::uint64_t total = std::stoull(Env("RYN_MEMORY_TOTAL", "0"));
    const rlimit as{total ? total : StatusMiB("VmSize") * kMiB + budget, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &as);
  }
  if (Env("RYN_MEMORY_UNCHECKED") == "1") {
    // Every size is taken, to see where the memory itself gives out.
    SetMemoryForPicturesReading([] { return std::numeric_limits<std::uint64_t>::max() / 2; });
  }

  roads::RoadPlan plan;
  plan.screenshots = false;
  plan.shots = shots;
  // Saved where a user keeps panoramas, which need not be the temporary
  // folder the working copies go to.
  const std::string saveInto = Env("RYN_MEMORY_SAVE_INTO");
  const auto saved = [&](const std::string& name) { return saveInto.empty() ? program.PathOf(name) : saveInto + "/" + name; };
  plan.saveAs = saved("panorama.jpg");
  plan.typedFocalLength = 18;
  plan.typedFov = 190;
  // The formats saved after the first: the layered document where the
  // project has one, and the six cube faces.
  for (const std::string& format : {std::string("psd"), std::string("faces")}) {
    if (Env("RYN_MEMORY_THEN").find(format) == std::string::npos) continue;
    if (format == "psd" && (kind == "cube" || kind == "annular" || kind == "one")) continue;
    plan.thenSave.push_back({format == "psd" ? TfrmSavePanorama::sfPSD : TfrmSavePanorama::sfCubeFaces,
                             saved(format == "psd" ? "panorama.psd" : "faces.bmp")});
  }
  report.thenAsked = static_cast<int>(plan.thenSave.size());
  // Another process of the group that takes memory while the run works.
  if (const std::uint64_t take = std::stoull(Env("RYN_MEMORY_TAKE", "0")); take && !group.empty()) {
    plan.duringRun = [&taker, &group, take] {
      if (!taker) taker = StartMemoryHolder(group, take);
    };
  }
  // The load ends where the source window shows, or where it is refused.
  TForm* source = kind == "row"        ? static_cast<TForm*>(frmORMain)
                  : kind == "fisheyes" ? static_cast<TForm*>(frmThreeFEMain)
                  : kind == "pair"     ? static_cast<TForm*>(frmTwoFEMain)
                  : kind == "one"      ? static_cast<TForm*>(frmOneFEMain)
                  : kind == "annular"  ? static_cast<TForm*>(frmOSCircleSelection)
                                       : static_cast<TForm*>(frmCubicMain);
  const auto measureLoad = [&report, &group, source] {
    RestartPeakMemory();
    report.baseMiB = StatusMiB("VmRSS");
    report.baseMappedMiB = StatusMiB("VmSize");
    if (!group.empty()) WriteFile(group + "/memory.max_usage_in_bytes", "0");
    const auto ok = std::chrono::steady_clock::now();
    LaterWhen([source, &report] { return source->Visible() || report.messages.size() > 1; },
              [&report, ok] {
                report.loadMiB = StatusMiB("VmHWM");
                report.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ok).count();
              },
              600000);
  };
  plan.onLoad = measureLoad;
  plan.onResize = [&report, &measureLoad](TForm* form) {
    auto* width = Find<TEdit>(form, "EditWidth");
    if (!Env("RYN_MEMORY_WIDTH").empty()) {
      // A size of the caller's, for the figures.
      width->SetText(Env("RYN_MEMORY_WIDTH"));
      Key(width, VK_RETURN);
      report.named = Find<TEdit>(form, "EditWidth")->Text() + " x " + Find<TEdit>(form, "EditHeight")->Text();
    } else {
    // A size far too large, then the largest the window names. Its refusal
    // comes before the loading the road expects next.
    DropScripts();
    ExpectModal("frmMessageBox", [&report](TForm* box) {
      report.named = NamedSize(Find<TLabel>(box, "LabelMessage")->Caption());
      Click(Find<TControl>(box, "ButtonOK"));
    });
    width->SetText("99999");
    Key(width, VK_RETURN);
    width->SetText(report.named.substr(0, report.named.find(' ')));
    ExpectModal("frmLoadingImages", [](TForm*) {});
    }
    measureLoad();
  };
  const roads::RoadOutcome out = kind == "row"        ? roads::FullRowRoad(plan)
                                 : kind == "fisheyes" ? roads::ThreeFisheyeRoad(plan)
                                 : kind == "pair"     ? roads::TwoFisheyeRoad(plan)
                                 : kind == "one"      ? roads::OneFisheyeRoad(plan)
                                 : kind == "annular"  ? roads::AnnularRoad(plan)
                                                      : roads::CubeFacesRoad(plan);
  report.saved = out.saved;
  report.runMiB = static_cast<std::uint64_t>(out.peakMiB);
  report.panoramaWidth = out.width;
  report.panoramaHeight = out.height;
  report.thenSaved = out.thenSaved;
  report.thenPeakMiB = out.thenPeakMiB;
  report.peakMappedMiB = StatusMiB("VmPeak");
  if (!group.empty()) report.groupPeakMiB = std::stoull(ReadFile(group + "/memory.max_usage_in_bytes")) / kMiB;
  for (const pid_t other : {holder, taker}) {
    if (!other) continue;
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
  }
  return report;
}

}  // namespace

// Walks the road RYN_MEMORY_ROAD names (row, fisheyes, pair, one, annular, cube) under the
// limit RYN_MEMORY_LIMIT names ("address space", "cgroup" or "none"),
// RYN_MEMORY_BUDGET bytes above what the program holds once started, with
// RYN_MEMORY_HELD bytes taken by another process of the cgroup
// RYN_MEMORY_GROUP, shots of RYN_MEMORY_SHOT pixels on their longer side,
// taken at the width RYN_MEMORY_WIDTH when it is set, at the named size
// otherwise (RYN_MEMORY_UNCHECKED=1 lets the windows take any size, to see
// where the memory itself gives out); RYN_MEMORY_TOTAL bytes of address
// space in all in place of the budget, as `ulimit -v` sets it;
// RYN_MEMORY_TAKE bytes taken by another process of the group while the
// run works; RYN_MEMORY_SAVE_INTO the folder the panoramas are saved
// into; RYN_MEMORY_THEN naming the formats ("psd", "faces") saved after
// the JPEG, each from the crop window again;
// writes its report to RYN_MEMORY_REPORT. Without those variables there is
// nothing to walk. With RYN_MEMORY_SHOTS_INTO it only writes the road's
// shots into that folder, for a walk by hand through the program itself.
TEST(MemoryRoadChild, WalksOneRoad) {
  const std::string kind = Env("RYN_MEMORY_ROAD");
  if (kind.empty()) GTEST_SKIP() << "walked for the memory roads' table";
  if (const std::string into = Env("RYN_MEMORY_SHOTS_INTO"); !into.empty()) {
    CutShots(kind, std::stoi(Env("RYN_MEMORY_SHOT", "480")), [&](int i) { return into + "/" + kind + std::to_string(i) + ".jpg"; });
    return;
  }
  SetModalDeadline(60000);
  const ChildReport r = WalkOneRoad(kind, Env("RYN_MEMORY_LIMIT", "none"), std::stoull(Env("RYN_MEMORY_BUDGET", "0")),
                                    Env("RYN_MEMORY_GROUP"), std::stoull(Env("RYN_MEMORY_HELD", "0")),
                                    std::stoi(Env("RYN_MEMORY_SHOT", "480")));
  std::ofstream out(Env("RYN_MEMORY_REPORT", "/dev/stdout"));
  out << "named " << r.named << "\nsaved " << r.saved << "\nbase_MiB " << r.baseMiB << "\nload_peak_MiB " << r.loadMiB << "\nrun_peak_MiB "
      << r.runMiB << "\nload_seconds " << r.loadSeconds << "\npanorama " << r.panoramaWidth << " x " << r.panoramaHeight << "\nbase_mapped_MiB "
      << r.baseMappedMiB << "\nmapped_peak_MiB " << r.peakMappedMiB << "\ngroup_peak_MiB " << r.groupPeakMiB
      << "\nthen_saved " << r.thenSaved << " of " << r.thenAsked << "\nthen_peak_MiB";
  for (const double peak : r.thenPeakMiB) out << " " << peak;
  out << "\n";
  for (const std::string& m : r.messages) out << "message " << m << "\n";
}

namespace {

// ---- the table: every kind under every limit ------------------------------

struct Walked {
  bool exited = false;  // and not ended by a signal (the kernel's kill)
  std::string report;   // the child's report
  std::string output;   // what it printed
};

Walked WalkInChild(const std::vector<std::string>& env) {
  rtest::TempFolder folder;
  const std::string reportPath = folder.path() + "/report", outputPath = folder.path() + "/output";
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::setenv("RYN_MEMORY_REPORT", reportPath.c_str(), 1);
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl("/proc/self/exe", "memory_road", "--gtest_filter=MemoryRoadChild.WalksOneRoad", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status), ReadFile(reportPath), ReadFile(outputPath)};
}


// The report's "then_saved N of M": all the further saves ended back in the
// crop window.
bool SavedEveryFormat(const std::string& report) {
  const std::size_t at = report.find("then_saved ");
  if (at == std::string::npos) return false;
  int saved = -1, asked = -2;
  std::sscanf(report.c_str() + at, "then_saved %d of %d", &saved, &asked);
  return saved == asked;
}

// Walks one kind's road under every limit: an address-space limit, a cgroup
// of its own, one shared with another process that holds part of it, and
// one whose working copies lie on a memory file system.
// Split in two halves for the time one test entry may take in the sanitizer
// build: the limits of the group alone (address space, cgroup, shared) and
// those where what the group holds grows beside the program (working copies
// in memory, memory taken during the run).
void WalkUnderEveryLimit(const std::string& kind, int half) {
  const std::string parent = OwnMemoryGroup();
  const struct {
    const char* limit;
    std::uint64_t held;    // taken by another process of the group from the start
    bool copiesInMemory;   // the working copies on a memory file system
    std::uint64_t taken;   // taken by another process of the group while the run works
    const char* then;      // the formats saved after the JPEG
  } limits[] = {
      {"address space", 0, false, 0, "psd,faces"},
      {"cgroup", 0, false, 0, "psd,faces"},
      {"cgroup", 300 * kMiB, false, 0, "psd"},
      {"cgroup", 0, true, 0, "psd"},
      {"cgroup", 0, false, 450 * kMiB, ""},
  };
  for (const auto& l : limits) {
    if ((l.copiesInMemory || l.taken) != (half == 1)) continue;
    // Memory taken during the run is the row's case: the other roads meet
    // the same windows after their runs.
    if (l.taken && kind != "row") continue;
    const std::string name = kind + " under " + l.limit + (l.held ? " shared" : "") +
                             (l.copiesInMemory ? " with copies in memory" : "") +
                             (l.taken ? " taken during the run" : "");
    SCOPED_TRACE(name);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of address space for itself.
    if (std::string(l.limit) == "address space") continue;
#endif
    std::string then = l.then;
#if defined(__SANITIZE_ADDRESS__)
    // Within the sanitizer build's time: the layered document where another
    // process or the working copies share the group, the faces alone.
    if (!l.held && !l.copiesInMemory && then == "psd,faces") then = "faces";
#endif
    std::vector<std::string> env = {"RYN_MEMORY_ROAD=" + kind, "RYN_MEMORY_LIMIT=" + std::string(l.limit),
                                    "RYN_MEMORY_BUDGET=" + std::to_string(900 * kMiB),
                                    "RYN_MEMORY_HELD=" + std::to_string(l.held),
                                    "RYN_MEMORY_TAKE=" + std::to_string(l.taken), "RYN_MEMORY_THEN=" + then};
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory the sanitizer holds back would count against the group.
    env.push_back("ASAN_OPTIONS=" + Env("ASAN_OPTIONS") + ":quarantine_size_mb=16");
#endif
    std::string group;
    if (std::string(l.limit) == "cgroup") {
      if (parent.empty()) {
        std::printf("%s: skipped, no memory cgroup to make a group in\n", name.c_str());
        continue;
      }
      group = parent + "/ryn-memory-road-" + std::to_string(::getpid());
      ::mkdir(group.c_str(), 0755);
      env.push_back("RYN_MEMORY_GROUP=" + group);
    }
    rtest::TempFolder memoryFolder, saveFolder;
    env.push_back("RYN_MEMORY_SAVE_INTO=" + saveFolder.path());
    std::unique_ptr<rtest::SmallDisk> disk;
    if (l.copiesInMemory) {
      disk = std::make_unique<rtest::SmallDisk>(memoryFolder.path() + "/tmpfs", std::size_t{2048} * kMiB);
      if (!disk->Mounted()) continue;
      env.push_back("TMPDIR=" + disk->path());
    }
    const Walked walked = WalkInChild(env);
    if (!group.empty()) ::rmdir(group.c_str());
    std::printf("%s:\n%s", name.c_str(), walked.report.c_str());
    EXPECT_TRUE(walked.exited) << "the kernel ended the stitcher\n" << walked.output;
    EXPECT_NE(walked.report.find("named "), std::string::npos) << walked.output;
    const bool saved = walked.report.find("\nsaved 1\n") != std::string::npos;
    const bool toldOutOfMemory = walked.report.find("message Not enough memory") != std::string::npos;
    EXPECT_TRUE(saved || toldOutOfMemory) << walked.report << walked.output;
    // At the size named every format saves, unless memory was taken after
    // the size was named; then the road ends in a message.
    const bool everyFormat = saved && SavedEveryFormat(walked.report);
    if (l.taken) {
      EXPECT_TRUE(everyFormat || toldOutOfMemory) << walked.report << walked.output;
    } else {
      EXPECT_TRUE(everyFormat) << walked.report << walked.output;
    }
    EXPECT_EQ(walked.output.find("bad_alloc"), std::string::npos) << walked.output;
    EXPECT_EQ(walked.report.find("bad_alloc"), std::string::npos) << walked.report;
  }
}

}  // namespace

TEST(MemoryRoads, RowOfEight) { WalkUnderEveryLimit("row", 0); }
TEST(MemoryRoads, RowOfEightWithTheGroupGrowing) { WalkUnderEveryLimit("row", 1); }
TEST(MemoryRoads, ThreeFisheyes) { WalkUnderEveryLimit("fisheyes", 0); }
TEST(MemoryRoads, ThreeFisheyesWithTheGroupGrowing) { WalkUnderEveryLimit("fisheyes", 1); }
TEST(MemoryRoads, CubeFaces) {
  WalkUnderEveryLimit("cube", 0);
  WalkUnderEveryLimit("cube", 1);
}

// Under an address-space limit of 1.5 GB (`ulimit -v 1500000`), the row's
// named size holds with every format, and a size a ninth larger, taken past
// the windows' own look at the memory, does not: the size named is within a
// tenth of the largest that holds.
TEST(MemoryRoads, RowIsNamedWithinATenthOfWhatHolds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space for itself";
#endif
  const std::vector<std::string> common = {"RYN_MEMORY_ROAD=row", "RYN_MEMORY_LIMIT=address space",
                                           "RYN_MEMORY_TOTAL=" + std::to_string(std::uint64_t{1500000} * 1024),
                                           "RYN_MEMORY_THEN=psd,faces", "RYN_MEMORY_SHOT=2400"};
  const Walked named = WalkInChild(common);
  std::printf("named:\n%s", named.report.c_str());
  ASSERT_TRUE(named.exited) << named.output;
  ASSERT_NE(named.report.find("\nsaved 1\n"), std::string::npos) << named.report << named.output;
  EXPECT_TRUE(SavedEveryFormat(named.report)) << named.report;
  const std::size_t at = named.report.find("named ");
  ASSERT_NE(at, std::string::npos);
  const int width = std::atoi(named.report.c_str() + at + 6);
  ASSERT_GT(width, 0);

  std::vector<std::string> larger = common;
  larger.push_back("RYN_MEMORY_UNCHECKED=1");
  larger.push_back("RYN_MEMORY_WIDTH=" + std::to_string(width * 10 / 9 + 1));
  const Walked over = WalkInChild(larger);
  std::printf("a ninth larger:\n%s", over.report.c_str());
  EXPECT_TRUE(over.exited) << over.output;
  const bool held = over.report.find("\nsaved 1\n") != std::string::npos && SavedEveryFormat(over.report);
  EXPECT_FALSE(held) << "a size a ninth above the one named still holds: the window names too small a size\n"
                     << over.report;
  EXPECT_NE(over.report.find("message Not enough memory"), std::string::npos) << over.report << over.output;
}
