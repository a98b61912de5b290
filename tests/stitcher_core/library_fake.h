// A stand-in for the two image libraries that records every call a stitching
// run makes (name, whether a progress callback and a cancel pointer came
// along, the numbers that tell the calls apart) and answers with values the
// test chose. Long calls report 50 and 100 through the callback and stop
// between the two when the cancel byte is set, as the real ones stop at
// their next row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LibraryTable.h"

namespace rtest {

// One call made through the fake table; numbers holds the arguments that tell calls apart,
// converted to double, and tests compare calls through Text.
struct LibraryCall {
  std::string name;
  bool callback = false;
  bool cancel = false;
  std::vector<double> numbers;

  // "name(1, 2.5) cb cancel", numbers printed shortest.
  std::string Text() const {
    // The separator goes before every number but the first, so a call with no numbers reads
    // "name()".
    std::string s = name + "(";
    for (size_t i = 0; i < numbers.size(); ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", numbers[i]);
      s += (i ? ", " : "") + std::string(buf);
    }
    s += ")";
    if (callback) s += " cb";
    if (cancel) s += " cancel";
    return s;
  }
};

struct MatchedPair {
  int x1, y1, x2, y2;
};

class FakeLibraries {
 public:
  // Publishes this object through current() and then installs its table, so the static entries
  // find it from their first call; a second live fake replaces the pointer, and destroying either
  // one clears both the table and the pointer.
  FakeLibraries() {
    current() = this;
    SetStitchingLibraries(&table_);
  }
  ~FakeLibraries() {
    SetStitchingLibraries(nullptr);
    current() = nullptr;
  }
  // Copies are deleted because current() and the installed table both refer to this object's
  // address.
  FakeLibraries(const FakeLibraries&) = delete;
  FakeLibraries& operator=(const FakeLibraries&) = delete;

  // What the calls answer.
  double circle[3] = {50, 40, 35};
  int panoW = 360, panoH = 180;                             // fisheye unwrap size
  int firstCoveredRow = 0, endCoveredRow = -1;              // fisheye unwraps cover these rows (-1: to the end)
  std::function<std::vector<MatchedPair>(int call)> pairs;  // by matching call, from 0
  // Every search call scores 1.0 unless the test replaces this.
  std::function<double(int call)> score = [](int) { return 1.0; };
  // Search call n reports foundFov + n as its field of view, so the first reports 190 and the
  // second 191.
  double foundFov = 190;
  RynOrientation found{180, 0, 0};
  // Number of steps seamCorrection runs and reports; each one adds to seamStepsRun.
  int seamSteps = 15;
  // Runs at the start of every recorded call, on the calling thread.
  std::function<void(const LibraryCall&)> onCall;

  // Every call in order, including the size queries of the unwraps, which are recorded as "<name>
  // size".
  std::vector<LibraryCall> calls;
  // The fake never resets these; matchCalls and searchCalls are the indices passed to pairs and
  // score.
  int matchCalls = 0, searchCalls = 0, seamStepsRun = 0;

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.Text());
    return out;
  }

  // The static entries dereference this without a check, so the table may only be called while a
  // fake exists.
  static FakeLibraries*& current() {
    static FakeLibraries* fake = nullptr;
    return fake;
  }

 private:
  static bool Cancelled(const unsigned char* cancel) {
    // Atomic load because the cancel byte may be set from another thread during the call; a null
    // pointer means the call cannot be cancelled.
    return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
  }
  static void Record(LibraryCall call) {
    FakeLibraries& f = *current();
    // Stored before onCall runs, so onCall already finds this call in calls.
    f.calls.push_back(call);
    if (f.onCall) f.onCall(call);
  }
  // Reports 50, stops when cancelled, reports 100.
  static bool Work(ProgressCallback progress, void* user, const unsigned char* cancel) {
    // A byte set before the call yields no progress at all; one set from inside the 50 callback
    // stops before 100.
    if (Cancelled(cancel)) return false;
    if (progress) progress(user, 50);
    if (Cancelled(cancel)) return false;
    if (progress) progress(user, 100);
    return true;
  }

  static bool DetectCircle(const unsigned char*, int W, int H, int maxW, int maxH, int mode, double* cx, double* cy,
                           double* r, ProgressCallback cb, void* user, const unsigned char* cancel) {
    Record({"detectCircle",
            cb != nullptr,
            cancel != nullptr,
            {double(W), double(H), double(maxW), double(maxH), double(mode)}});
    // The circle comes from the test whatever the picture, and the result is true even when Work
    // stops on cancel.
    const FakeLibraries& f = *current();
    *cx = f.circle[0];
    *cy = f.circle[1];
    *r = f.circle[2];
    Work(cb, user, cancel);
    return true;
  }

  // Covered where the longitude lies within half the field of view of the
  // yaw; the colour bytes are the source's first byte, the column and the row.
  static bool FisheyeUnwrap(const char* name, const unsigned char* source, double lensFov, double yaw, double pitch,
                            double roll, unsigned char* out, int* panoW, int* panoH, unsigned char* mask, int withAlpha,
                            ProgressCallback cb, void* user, const unsigned char* cancel) {
    const FakeLibraries& f = *current();
    // A null out is the size query: it records "<name> size" and only writes panoW and panoH; a
    // real unwrap uses the caller's *panoW by *panoH.
    Record({out ? name : std::string(name) + " size",
            cb != nullptr,
            cancel != nullptr,
            {lensFov, yaw, pitch, roll, double(withAlpha)}});
    if (!out) {
      *panoW = f.panoW;
      *panoH = f.panoH;
      return true;
    }
    const int Wp = *panoW, Hp = *panoH;
    const int bpp = withAlpha ? 4 : 3;
    // -1 means down to the last row, and a larger value is capped at Hp: with Hp 180, an
    // endCoveredRow of 200 covers up to row 180.
    const int endRow = f.endCoveredRow < 0 ? Hp : std::min(f.endCoveredRow, Hp);
    // Everything is cleared first, so uncovered pixels read 0, including the alpha byte with four
    // bytes per pixel.
    std::memset(out, 0, size_t(Wp) * Hp * bpp);
    if (mask) std::memset(mask, 0, size_t(Wp) * Hp);
    for (int y = std::max(f.firstCoveredRow, 0); y < endRow; ++y) {
      for (int x = 0; x < Wp; ++x) {
        // Column x is taken as longitude 360x/Wp - 180, and the distance to yaw is folded into
        // 0..180. With Wp 360, yaw 0 and lensFov 190, column 0 gives d 180, above 95, and stays
        // empty; column 180 gives d 0 and is covered.
        double d = std::fabs(360.0 * x / Wp - 180 - yaw);
        d = std::fmod(d, 360.0);
        if (d > 180) d = 360 - d;
        if (d > lensFov / 2) continue;
        unsigned char* p = out + (size_t(y) * Wp + x) * bpp;
        // With alpha the first byte is 255 and the three colour bytes follow it; column and row
        // are cut to a byte, so column 300 writes 44.
        if (withAlpha) *p++ = 255;
        p[0] = source ? source[0] : 0;
        p[1] = static_cast<unsigned char>(x);
        p[2] = static_cast<unsigned char>(y);
        if (mask) mask[size_t(y) * Wp + x] = 255;
      }
    }
    // The pixels are already written when Work reports a cancel, and the unwrap still returns
    // false.
    return Work(cb, user, cancel);
  }

  static bool UnwrapFE(const unsigned char* source, double, double, double, int, int, double lensFov, double yaw,
                       double pitch, double roll, unsigned char* out, int* panoW, int* panoH, unsigned char* mask,
                       int withAlpha, ProgressCallback cb, void* user, const unsigned char* cancel) {
    // Both unwrap variants share FisheyeUnwrap and differ only in the recorded name; the arguments
    // before lensFov are ignored.
    return FisheyeUnwrap("unwrapFE", source, lensFov, yaw, pitch, roll, out, panoW, panoH, mask, withAlpha, cb, user,
                         cancel);
  }
  static bool UnwrapFER(const unsigned char* source, double, double, double, int, int, double lensFov, double yaw,
                        double pitch, double roll, unsigned char* out, int* panoW, int* panoH, unsigned char* mask,
                        int withAlpha, ProgressCallback cb, void* user, const unsigned char* cancel) {
    return FisheyeUnwrap("unwrapFER", source, lensFov, yaw, pitch, roll, out, panoW, panoH, mask, withAlpha, cb, user,
                         cancel);
  }

  static void PanoToPhoto(double, double, double, int, int, double lensFov, double yaw, double pitch, double roll,
                          const double* points, int count, double* out, int) {
    // Recorded with callback and cancel always false, since this entry takes neither.
    Record({"panoToPhotoPoints", false, false, {lensFov, yaw, pitch, roll, double(count)}});
    // A plain shift keeps the points recognisable.
    for (int i = 0; i < 2 * count; ++i) out[i] = points[i] + 1000;
  }

  static double Search2FE(double, double, double, int, int, const double*, int countA, const double*, int,
                          const double*, int countB2, const double*, int, int forceLens, double lensFov, int findPitch,
                          int findRoll, double* fovOut, RynOrientation* orientationOut, ProgressCallback cb, void* user,
                          const unsigned char* cancel) {
    FakeLibraries& f = *current();
    Record({"getBestParameters2FE",
            cb != nullptr,
            cancel != nullptr,
            {double(countA), double(countB2), double(forceLens), lensFov, double(findPitch), double(findRoll)}});
    // The call index comes from searchCalls before the increment; the score for that index is
    // returned even when Work stopped on cancel.
    const int call = f.searchCalls++;
    *fovOut = f.foundFov + call;
    *orientationOut = f.found;
    Work(cb, user, cancel);
    return f.score(call);
  }

  static int Matches(const unsigned char*, const unsigned char*, int w, int h, int fourBytes, int* x1, int* x2, int* y1,
                     int* y2, int* count) {
    FakeLibraries& f = *current();
    Record({"matches", false, false, {double(w), double(h), double(fourBytes)}});
    // A null pairs callback reports no pairs; the callback gets the 0-based index of this matching
    // call.
    const auto list = f.pairs ? f.pairs(f.matchCalls) : std::vector<MatchedPair>{};
    ++f.matchCalls;
    // At most 100 pairs are copied, so a callback returning 150 reports count 100; the caller's
    // arrays must hold that many.
    const int n = std::min<int>(static_cast<int>(list.size()), 100);
    for (int i = 0; i < n; ++i) {
      x1[i] = list[i].x1;
      y1[i] = list[i].y1;
      x2[i] = list[i].x2;
      y2[i] = list[i].y2;
    }
    *count = n;
    return 1;
  }

  static int SeamCorrection(unsigned char*, const unsigned char*, int w, int h, SeamStepCallback progress, void* user,
                            const int* cancel) {
    FakeLibraries& f = *current();
    Record({"seamCorrection", progress != nullptr, cancel != nullptr, {double(w), double(h)}});
    // The cancel flag is read after each step's report, so a flag set from step 3's callback
    // leaves seamStepsRun at 3 and returns 2; otherwise all steps run and 1 is returned.
    for (int step = 1; step <= f.seamSteps; ++step) {
      ++f.seamStepsRun;
      if (progress) progress(user, step, f.seamSteps);
      if (cancel && *cancel) return 2;
    }
    return 1;
  }

  StitchingLibraries table_ = [] {
    // Value-initialised, so any member not assigned below stays zero.
    StitchingLibraries t{};
    t.detectCircle = &DetectCircle;
    t.unwrapFE = &UnwrapFE;
    t.unwrapFER = &UnwrapFER;
    t.panoToPhotoPoints = &PanoToPhoto;
    t.getBestParameters2FE = &Search2FE;
    t.matches = &Matches;
    t.seamCorrection = &SeamCorrection;
    return t;
  }();
};

}  // namespace rtest
