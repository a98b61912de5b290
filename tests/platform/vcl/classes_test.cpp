#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "vcl/Classes.h"

namespace {

// Records its own deletion, so owner and parent deletion can be checked.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, const String& name, std::vector<String>* log) : TComponent(owner), log_(log) { SetName(name); }
  ~Probe() override { log_->push_back(Name()); }
  std::vector<std::pair<String, TOperation>> notes;

 protected:
  void Notification(TComponent* c, TOperation op) override { notes.emplace_back(c->Name(), op); }

 private:
  std::vector<String>* log_;
};

}  // namespace

TEST(Component, OwnerDeletesWhatItOwnsLastCreatedFirst) {
  std::vector<String> log;
  auto* root = new Probe(nullptr, "root", &log);
  auto* a = new Probe(root, "a", &log);
  new Probe(a, "a1", &log);
  new Probe(root, "b", &log);
  EXPECT_EQ(root->ComponentCount(), 2);
  delete root;
  EXPECT_EQ(log, (std::vector<String>{"root", "b", "a", "a1"}));
}

TEST(Component, DeletingAnOwnedComponentLeavesItsOwner) {
  std::vector<String> log;
  Probe root(nullptr, "root", &log);
  auto* a = new Probe(&root, "a", &log);
  delete a;
  EXPECT_EQ(root.ComponentCount(), 0);
  EXPECT_EQ(root.notes.back(), (std::pair<String, TOperation>{"a", opRemove}));
}

TEST(Component, NamesAreFoundWithoutCaseAndMustBeUnique) {
  std::vector<String> log;
  Probe root(nullptr, "root", &log);
  auto* ok = new Probe(&root, "ButtonOk", &log);
  EXPECT_EQ(root.FindComponent("buttonOK"), ok);
  EXPECT_EQ(root.FindComponent("Missing"), nullptr);
  EXPECT_THROW(new Probe(&root, "BUTTONOK", &log), EComponentError);
  EXPECT_EQ(root.ComponentCount(), 1);

  // Moved to an owner that has its name already, it stays where it was.
  Probe other(nullptr, "other", &log);
  auto* cancel = new Probe(&other, "ButtonCancel", &log);
  new Probe(&root, "buttoncancel", &log);
  EXPECT_THROW(root.InsertComponent(cancel), EComponentError);
  EXPECT_EQ(cancel->Owner(), &other);
  EXPECT_EQ(other.FindComponent("ButtonCancel"), cancel);
}

TEST(Component, FreeNotificationTellsTheOtherSide) {
  std::vector<String> log;
  Probe watcher(nullptr, "watcher", &log);
  auto* watched = new Probe(nullptr, "watched", &log);
  watcher.FreeNotification(watched);
  delete watched;
  ASSERT_FALSE(watcher.notes.empty());
  EXPECT_EQ(watcher.notes.back(), (std::pair<String, TOperation>{"watched", opRemove}));
}

TEST(StringList, SortsWithoutCaseByDefault) {
  TStringList list;
  for (const char* s : {"banana", "Apple", "cherry", "apricot", "Banana2"}) list.Add(s);
  list.Sort();
  EXPECT_EQ(list.Text(), "Apple\napricot\nbanana\nBanana2\ncherry\n");
  EXPECT_EQ(list.IndexOf("APPLE"), 0);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("APPLE"), -1);
}

TEST(StringList, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList list;
  list.SetSorted(true);
  list.Add("b");
  list.Add("a");
  EXPECT_EQ(list.Add("B"), 1);  // ignored: equal without case
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Insert(0, "x"), EListError);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("A"), EListError);
  list.SetDuplicates(dupAccept);
  list.Add("A");
  EXPECT_EQ(list.Count(), 3);
  int at = -1;
  EXPECT_TRUE(list.Find("a", at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(list.Find("c", at));
  EXPECT_EQ(at, 3);
}

TEST(StringList, TextValuesAndFiles) {
  TStringList list;
  list.SetText("one=1\r\ntwo=2\nthree");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Values("TWO"), "2");
  EXPECT_EQ(list.Names(0), "one");
  list.SetValues("two", "");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Strings(5), EListError);

  QTemporaryDir dir;
  const String path = dir.filePath("list.txt").toStdString();
  list.SaveToFile(path);
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Text(), list.Text());
  EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.txt").toStdString()), EInOutError);
}

TEST(StringList, ChangesAreAnnouncedOncePerUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
}

namespace {

class Worker : public TThread {
 public:
  // deleted is written by whichever thread deletes the worker (its own one
  // with FreeOnTerminate) and read by the test's.
  explicit Worker(std::function<void(Worker*)> body, std::atomic<bool>* deleted = nullptr)
      : TThread(true), body_(std::move(body)), deleted_(deleted) {}
  ~Worker() override {
    if (deleted_) *deleted_ = true;
  }
  using TThread::SetReturnValue;
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(this); }

 private:
  std::function<void(Worker*)> body_;
  std::atomic<bool>* deleted_;
};

// A thread with a cancel of its own, as a run handing a cancel byte to long
// library calls has: its work watches only that flag and reads members of
// the derived class until it stops. It writes what its end looked like to a
// report that outlives it.
struct CancelReport {
  std::atomic<bool> started{false};
  std::atomic<bool> toldToCancel{false};
  std::atomic<bool> destroyedWhileRunning{false};
};

class CancellableWork : public TThread {
 public:
  explicit CancellableWork(CancelReport& report) : TThread(true), report_(report), samples_(4096, 1) {}
  ~CancellableWork() override { report_.destroyedWhileRunning = !Finished(); }

  void Terminate() override {
    cancel_ = true;
    report_.toldToCancel = true;
    TThread::Terminate();
  }

 protected:
  void Execute() override {
    report_.started = true;
    // A bound so that a cancel that never comes fails the test, not hangs it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!cancel_ && std::chrono::steady_clock::now() < giveUp) {
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Once told, the work still finishes its step on the derived members.
    Step();
  }

 private:
  void Step() {
    long s = 0;
    for (int v : samples_) s += v;
    sum_ = s;
  }

  CancelReport& report_;
  std::vector<int> samples_;
  std::atomic<bool> cancel_{false};
  std::atomic<long> sum_{0};
};

}  // namespace

TEST(Thread, SynchronizeRunsOnTheWindowThreadAndReturnsAfterIt) {
  const auto windowThread = std::this_thread::get_id();
  std::thread::id ranOn;
  int seenAfter = 0;
  int value = 0;
  Worker w([&](Worker*) {
    TThread::Synchronize([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    seenAfter = value;  // the call has run by now
  });
  w.Start();
  w.WaitFor();
  EXPECT_EQ(ranOn, windowThread);
  EXPECT_EQ(seenAfter, 42);
}

TEST(Thread, SynchronizeRethrowsInTheWorker) {
  bool caught = false;
  Worker w([&](Worker*) {
    try {
      TThread::Synchronize([] { throw Exception("from the window thread"); });
    } catch (const Exception& e) {
      caught = e.Message == "from the window thread";
    }
  });
  w.Start();
  w.WaitFor();
  EXPECT_TRUE(caught);
}

TEST(Thread, SuspendedUntilStartedAndStopsWhenAsked) {
  std::atomic<bool> running{false};
  std::atomic<int> loops{0};
  Worker w([&](Worker* self) {
    running = true;
    while (!self->Terminated()) {
      ++loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    self->SetReturnValue(7);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(running);
  EXPECT_TRUE(w.Suspended());
  w.Resume();
  while (!running) std::this_thread::yield();
  w.Terminate();
  EXPECT_EQ(w.WaitFor(), 7);
  EXPECT_TRUE(w.Finished());
}

TEST(Thread, OnTerminateRunsOnTheWindowThreadAfterExecuteEvenWhenItThrows) {
  const auto windowThread = std::this_thread::get_id();
  std::thread::id terminateOn;
  Worker w([](Worker*) { throw Exception("failed"); });
  w.OnTerminate = [&](TObject* sender) {
    EXPECT_EQ(sender, &w);
    terminateOn = std::this_thread::get_id();
  };
  w.Start();
  w.WaitFor();
  EXPECT_EQ(terminateOn, windowThread);
  ASSERT_TRUE(w.FatalException());
  EXPECT_THROW(std::rethrow_exception(w.FatalException()), Exception);
}

TEST(Thread, FreeOnTerminateDeletesTheThreadWhenItsRunEnds) {
  std::atomic<bool> deleted{false};
  bool terminated = false;
  auto* w = new Worker([](Worker*) {}, &deleted);
  w->SetFreeOnTerminate(true);
  w->OnTerminate = [&](TObject*) { terminated = true; };
  w->Start();
  for (int i = 0; i < 5000 && !deleted; ++i) {
    CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(deleted);
}

TEST(Thread, FreeStopsARunningThreadAndWaitsForIt) {
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> deleted{false};
  auto* w = new Worker(
      [&](Worker* self) {
        started = true;
        while (!self->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
      },
      &deleted);
  w->Start();
  while (!started) std::this_thread::yield();
  w->Free();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(deleted);
}

// Free goes through the thread's own Terminate (the user's cancel), and the
// derived part is destroyed only after Execute returned: its last step reads
// derived members, which the sanitizer build reports freed otherwise.
TEST(Thread, FreeCancelsThroughTheDerivedTerminateBeforeTheDerivedPartGoes) {
  CancelReport report;
  TThread* work = new CancellableWork(report);
  work->Start();
  while (!report.started) std::this_thread::yield();
  const auto before = std::chrono::steady_clock::now();
  work->Free();
  EXPECT_TRUE(report.toldToCancel) << "the derived Terminate was never called";
  EXPECT_FALSE(report.destroyedWhileRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the thread ended only by giving up";
}

TEST(Thread, FreeOfAThreadThatFreesItselfOnlyAsksItToStop) {
  std::atomic<bool> started{false};
  std::atomic<bool> deleted{false};
  auto* w = new Worker(
      [&](Worker* self) {
        started = true;
        while (!self->Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      &deleted);
  w->SetFreeOnTerminate(true);
  w->Start();
  while (!started) std::this_thread::yield();
  w->Free();
  for (int i = 0; i < 5000 && !deleted; ++i) {
    CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(deleted);
}

// A thread that frees itself may be gone the moment it has been told to
// stop. This one's Terminate gives it every chance to be: it waits (a
// bounded while) until the thread has deleted itself, so a Free that reads
// the object once Terminate returns reads freed memory, which the sanitizer
// builds report.
class GoneOnCancel : public TThread {
 public:
  explicit GoneOnCancel(std::atomic<bool>& deleted) : TThread(true), deleted_(deleted) {}
  ~GoneOnCancel() override { deleted_ = true; }

  void Terminate() override {
    std::atomic<bool>& deleted = deleted_;
    TThread::Terminate();
    // From here on only what outlives the thread is touched.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!deleted && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<bool>& deleted_;
};

TEST(Thread, FreeOfASelfFreeingThreadReadsNothingOnceItWasToldToStop) {
  std::atomic<bool> deleted{false};
  TThread* work = new GoneOnCancel(deleted);
  work->SetFreeOnTerminate(true);
  work->Start();
  work->Free();
  for (int i = 0; i < 5000 && !deleted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(deleted);
}

TEST(Thread, CreatedRunningNeedsTheEventLoop) {
  // Without an application there is no loop to start it after construction.
  EXPECT_THROW(
      {
        struct Running : TThread {
          Running() : TThread(false) {}
          void Execute() override {}
        } r;
      },
      EThread);
}
