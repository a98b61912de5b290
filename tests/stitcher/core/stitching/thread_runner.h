// Runs a stitching thread the way the progress window does (events set,
// free-on-terminate, resumed) while this test thread stands in for the
// window thread, serving its synchronized calls until the thread has freed
// itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/stitching/StitchingThread.h"
#include "vcl/Classes.h"

namespace rtest {

using namespace ryn::stitcher;

struct RunOutcome {
  int finishes = 0;
  bool cancelled = false;
  bool windowThreadOnly = true;
  bool freed = false;
  bool timedOut = false;
  std::string errorText;
  // Taken from the thread during the finish event, as the window would.
  std::vector<unsigned char> result;
  bool hadResult = false;
  // The taken buffer's own size, and whether the thread still held anything
  // after the hand-over.
  int takenWidth = 0, takenHeight = 0;
  bool keptAfterTake = false;
  int width = 0, height = 0;
  double hfov = 0, vfov = 0, pitch = 0;
  std::vector<std::pair<std::string, int>> progress;

  std::vector<int> Percents(const std::string& text) const {
    std::vector<int> out;
    for (const auto& p : progress)
      if (p.first == text) out.push_back(p.second);
    return out;
  }
};

// `onProgress` runs on this thread after each shown report, with the thread.
// With `cancelAfter`, this thread cancels the run that long after its start,
// outside any synchronized call, as a Cancel button would; with `cancelWhen`,
// as soon as it answers true (checked between synchronized calls), which does
// not depend on how fast a loaded machine runs the thread.
inline RunOutcome RunThread(StitchingThread* thread,
                            std::function<void(StitchingThread*, const std::string&, int)> onProgress = {},
                            std::chrono::milliseconds cancelAfter = std::chrono::milliseconds(-1),
                            std::chrono::seconds limit = std::chrono::seconds(600),
                            std::function<bool()> cancelWhen = {}) {
  RunOutcome out;
  thread->OnProgress = [&, thread](const String& text, int percent) {
    out.windowThreadOnly &= TThread::IsWindowThread();
    out.progress.emplace_back(text, percent);
    if (onProgress) onProgress(thread, text, percent);
  };
  thread->OnFinish = [&, thread](bool cancelled) {
    out.windowThreadOnly &= TThread::IsWindowThread();
    ++out.finishes;
    out.cancelled = cancelled;
    out.width = thread->GetResultWidth();
    out.height = thread->GetResultHeight();
    out.hfov = thread->GetResultHFOV();
    out.vfov = thread->GetResultVFOV();
    out.pitch = thread->GetResultPitch();
    out.errorText = thread->GetErrorText();
    if (const RgbBuffer result = thread->TakeResult()) {
      out.hadResult = true;
      out.result.assign(result.Data(), result.Data() + result.Bytes());
      out.takenWidth = result.Width();
      out.takenHeight = result.Height();
      out.keptAfterTake = static_cast<bool>(thread->GetResult()) || thread->GetResultWidth() != 0;
    }
  };
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  const auto started = std::chrono::steady_clock::now();
  bool cancelSent = false;
  while (StitchingThread::LiveCount() > 0) {
    const auto now = std::chrono::steady_clock::now();
    // The thread frees itself only after its finish event, which runs here:
    // until then it may be cancelled. A run past the time limit is
    // cancelled too, so it never outlives this call.
    const bool due = (cancelAfter.count() >= 0 && now - started >= cancelAfter) || (cancelWhen && cancelWhen());
    if (!cancelSent && out.finishes == 0 && (due || now - started >= limit)) {
      thread->Terminate();
      cancelSent = true;
      out.timedOut = now - started >= limit;
    }
    // A thread that ignores its cancel would call back into this frame
    // after it returned: stop here instead.
    if (now - started >= limit + std::chrono::seconds(60)) {
      std::fprintf(stderr, "the stitching thread neither finished nor stopped when cancelled\n");
      std::abort();
    }
    if (!CheckSynchronize()) std::this_thread::yield();
  }
  out.freed = StitchingThread::LiveCount() == 0;
  return out;
}

}  // namespace rtest
