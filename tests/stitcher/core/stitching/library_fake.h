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
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/stitching/LibraryTable.h"

namespace rtest {

using namespace ryn::stitcher;

// One recorded library call. The numbers are the arguments that tell calls of the same name apart.
struct LibraryCall {
  std::string name;
  bool callback = false;
  bool cancel = false;
  std::vector<double> numbers;

  // "name(1, 2.5) cb cancel", numbers printed shortest.
  std::string Text() const {
    // For example name unwrapFE, numbers {190, 0.5} and a callback give "unwrapFE(190, 0.5) cb".
    std::string s = name + "(";
    for (size_t i = 0; i < numbers.size(); ++i) {
      char buf[32];
      // %g drops trailing zeros, so 360.0 prints as 360 and 2.5 as 2.5.
      std::snprintf(buf, sizeof buf, "%g", numbers[i]);
      s += (i ? ", " : "") + std::string(buf);
    }
    s += ")";
    if (callback) s += " cb";
    if (cancel) s += " cancel";
    return s;
  }
};

// A matched point, (x1, y1) in the first picture and (x2, y2) in the second.
struct MatchedPair {
  int x1, y1, x2, y2;
};

class FakeLibraries {
 public:
  // Every static entry point reaches the fake through current(). A fake built later replaces an
  // earlier one, and the destructor uninstalls the table and clears the pointer.
  FakeLibraries() {
    current() = this;
    SetStitchingLibraries(&table_);
  }
  ~FakeLibraries() {
    SetStitchingLibraries(nullptr);
    current() = nullptr;
  }
  // Not copyable, since the installed table and current() refer to this one object.
  FakeLibraries(const FakeLibraries&) = delete;
  FakeLibraries& operator=(const FakeLibraries&) = delete;

  // What the calls answer.
  double circle[3] = {50, 40, 35};
  // The size that unwraps report when called without an output buffer.
  int panoW = 360, panoH = 180;                             // fisheye unwrap size
  // For example 10 and -1 with a panorama 180 rows high cover rows 10 to 179.
  int firstCoveredRow = 0, endCoveredRow = -1;              // fisheye unwraps cover these rows (-1: to the end)
  // Called with the index of the matching call across all matching variants; when unset, every
  // matching call finds no pairs.
  std::function<std::vector<MatchedPair>(int call)> pairs;  // by matching call, from 0
  // Answer of the two-shot search, by the index of its search call.
  std::function<double(int call)> score = [](int) { return 1.0; };
  // The two-shot search adds its call index, so its first call reports 190 and its second 191.
  double foundFov = 190;
  RynOrientation found{180, 0, 0};
  // Number of progress steps seam correction reports.
  int seamSteps = 15;
  // Orientation i of a row or shot search: yaw i times this, pitch, roll 0.
  double rowYawStep = 90;
  // Answer for full-row searches past the end of closingYaws.
  double closingYaw = 360;
  // Closing yaws of a full row's searches, by search call from 0; later
  // calls answer closingYaw.
  std::vector<double> closingYaws;
  // Band of the row unwraps, hundredths of the height.
  int rowRangeFirst = 30, rowRangeLast = 70;
  // The blends cover these panorama rows (-1: to the end) and columns of
  // their row window, by blend call from 0.
  std::function<std::pair<int, int>(int call)> blendRows = [](int) { return std::pair<int, int>{0, -1}; };
  // End column -1 means up to the panorama width.
  int blendFirstColumn = 0, blendEndColumn = -1;
  // Rightwards yaw change the rectilinear tuning reports for the next picture.
  double tuneRightShift = 0;
  // Annular strip size and crop rows.
  int stripW = 360, stripH = 100, cropFirst = 10, cropLast = 80;
  // Cube: panorama size, and each face's mask byte at a pixel.
  int cubeW = 8, cubeH = 4;
  // By default pixel i belongs to face i % 6, so pixel 7 belongs to face 1.
  std::function<unsigned char(int face, int pixel)> faceMask = [](int face, int pixel) {
    return static_cast<unsigned char>(pixel % 6 == face ? 255 : 0);
  };
  // Score the lens scan gets for each field of view; 0 unless a test sets it.
  std::function<double(double hfov)> lensScore = [](double) { return 0.0; };
  // Counts blends and indexes blendRows.
  int blendCalls = 0;
  // Runs at the start of every recorded call, on the calling thread.
  std::function<void(const LibraryCall&)> onCall;

  // Every recorded call, in the order recorded.
  std::vector<LibraryCall> calls;
  // matchCalls indexes pairs, searchCalls indexes the two-shot search, and seamStepsRun counts
  // steps over all seam calls.
  int matchCalls = 0, searchCalls = 0, seamStepsRun = 0;
  // The pitch and roll flags of every row search, in call order.
  std::vector<std::pair<int, int>> rowSearchFlags;

  // Just the names, for checks on the order of calls.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
  // Whole call texts, as Text prints them.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.Text());
    return out;
  }

  // A single function-local pointer shared by every instance and every static entry point.
  static FakeLibraries*& current() {
    static FakeLibraries* fake = nullptr;
    return fake;
  }

 private:
  // Null means the caller passed no cancel byte. The load is atomic because another thread writes
  // the byte while a call runs.
  static bool Cancelled(const unsigned char* cancel) {
    return cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
  }
  // The lens scan calls the libraries from several threads at once.
  static void Record(LibraryCall call) {
    // The mutex is static, so recording is serialized across threads. onCall runs while it is
    // held, so onCall must not record a call itself.
    FakeLibraries& f = *current();
    static std::mutex recording;
    std::lock_guard<std::mutex> lock(recording);
    f.calls.push_back(call);
    if (f.onCall) f.onCall(call);
  }
  // Reports 50, stops when cancelled, reports 100.
  static bool Work(ProgressCallback progress, void* user, const unsigned char* cancel) {
    // Checked before each report: a cancel set before the call reports nothing, and one set after
    // 50 stops before 100.
    if (Cancelled(cancel)) return false;
    if (progress) progress(user, 50);
    if (Cancelled(cancel)) return false;
    if (progress) progress(user, 100);
    return true;
  }

  static bool DetectCircle(const unsigned char*, int W, int H, int maxW, int maxH, int mode, double* cx, double* cy,
                           double* r, ProgressCallback cb, void* user, const unsigned char* cancel) {
    // The mode and size limits are recorded so calls can be told apart. The answer is always true,
    // even when Work stops early on a cancel.
    Record({"detectCircle",
            cb != nullptr,
            cancel != nullptr,
            {double(W), double(H), double(maxW), double(maxH), double(mode)}});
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
    // Size queries carry a " size" suffix so they read apart from real unwraps.
    Record({out ? name : std::string(name) + " size",
            cb != nullptr,
            cancel != nullptr,
            {lensFov, yaw, pitch, roll, double(withAlpha)}});
    // A size query only reports panoW and panoH: no progress and no cancel check.
    if (!out) {
      *panoW = f.panoW;
      *panoH = f.panoH;
      return true;
    }
    // The real unwrap takes the size the caller passes back in.
    const int Wp = *panoW, Hp = *panoH;
    // With alpha each pixel is four bytes, alpha first.
    const int bpp = withAlpha ? 4 : 3;
    // For example endCoveredRow 200 with Hp 180 ends at 180.
    const int endRow = f.endCoveredRow < 0 ? Hp : std::min(f.endCoveredRow, Hp);
    // Cleared first, so uncovered pixels and mask bytes stay zero.
    std::memset(out, 0, size_t(Wp) * Hp * bpp);
    if (mask) std::memset(mask, 0, size_t(Wp) * Hp);
    for (int y = std::max(f.firstCoveredRow, 0); y < endRow; ++y) {
      for (int x = 0; x < Wp; ++x) {
        // Column x sits at longitude 360x/Wp - 180, and the distance to the yaw is folded into 0
        // to 180. With Wp 360, x 0 and yaw 180 the distance is 360, which folds to 0, so the pixel
        // is covered. With x 90 and yaw 0 it is 90, within half of a 190 lens.
        double d = std::fabs(360.0 * x / Wp - 180 - yaw);
        d = std::fmod(d, 360.0);
        if (d > 180) d = 360 - d;
        if (d > lensFov / 2) continue;
        unsigned char* p = out + (size_t(y) * Wp + x) * bpp;
        if (withAlpha) *p++ = 255;
        p[0] = source ? source[0] : 0;
        // Column and row are cut to one byte, so they repeat every 256.
        p[1] = static_cast<unsigned char>(x);
        p[2] = static_cast<unsigned char>(y);
        if (mask) mask[size_t(y) * Wp + x] = 255;
      }
    }
    // The pixels are written before Work, so a cancelled unwrap returns false with its output
    // already filled.
    return Work(cb, user, cancel);
  }

  // The circle and shot size are ignored.
  static bool UnwrapFE(const unsigned char* source, double, double, double, int, int, double lensFov, double yaw,
                       double pitch, double roll, unsigned char* out, int* panoW, int* panoH, unsigned char* mask,
                       int withAlpha, ProgressCallback cb, void* user, const unsigned char* cancel) {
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
    // Each output coordinate is its input plus 1000, for example (3, 4) becomes (1003, 1004). out
    // must hold 2 * count doubles.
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
    // The index is taken before the increment, so the first search is call 0.
    const int call = f.searchCalls++;
    *fovOut = f.foundFov + call;
    *orientationOut = f.found;
    Work(cb, user, cancel);
    return f.score(call);
  }

  // The output arrays come in the order x1, x2, y1, y2.
  static int Matches(const unsigned char*, const unsigned char*, int w, int h, int fourBytes, int* x1, int* x2, int* y1,
                     int* y2, int* count) {
    Record({"matches", false, false, {double(w), double(h), double(fourBytes)}});
    *count = MatchArrays(NextPairs(), x1, x2, y1, y2);
    return 1;
  }

  // For example a step of 90 and n 4 give yaws 0, 90, 180 and 270.
  static void Orientations(RynOrientation* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = {i * current()->rowYawStep, 0, 0};
  }

  // At most 100 pairs are copied; the rest are dropped.
  static int MatchArrays(const std::vector<MatchedPair>& list, int* x1, int* x2, int* y1, int* y2) {
    const int n = std::min<int>(static_cast<int>(list.size()), 100);
    for (int i = 0; i < n; ++i) {
      x1[i] = list[i].x1;
      y1[i] = list[i].y1;
      x2[i] = list[i].x2;
      y2[i] = list[i].y2;
    }
    return n;
  }
  // The counter advances even when pairs is unset, so indices count every matching call of every
  // variant.
  static std::vector<MatchedPair> NextPairs() {
    FakeLibraries& f = *current();
    const auto list = f.pairs ? f.pairs(f.matchCalls) : std::vector<MatchedPair>{};
    ++f.matchCalls;
    return list;
  }

  static int MatchesOneSense(int mode, const unsigned char*, const unsigned char*, int w, int h, int fourBytes, int* x1,
                             int* x2, int* y1, int* y2, int* count) {
    Record({"matchesOneSense", false, false, {double(mode), double(w), double(h), double(fourBytes)}});
    *count = MatchArrays(NextPairs(), x1, x2, y1, y2);
    return 1;
  }
  static int MatchesSigma(const unsigned char* a, const unsigned char* b, const unsigned char* a2,
                          const unsigned char* b2, int w, int h, int aw, int ah, int fourBytes, int* x1, int* x2,
                          int* y1, int* y2, int* count, double fov) {
    // The first number is 1 when both extra pictures are the same pointers as the main pair.
    Record({"matchesSigma",
            false,
            false,
            {double(a == a2 && b == b2), double(w), double(h), double(aw), double(ah), double(fourBytes), fov}});
    *count = MatchArrays(NextPairs(), x1, x2, y1, y2);
    // Unlike the other matchers, this one reports failure when no pairs come back.
    return *count > 0;
  }
  static int MatchesOneRow(const unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*,
                           int w, int h, int aw, int ah, int fourBytes, int* x1, int* x2, int* y1, int* y2, int* count,
                           double hfov) {
    Record({"matchesOneRow",
            false,
            false,
            {double(w), double(h), double(aw), double(ah), double(fourBytes), std::round(hfov)}});
    *count = MatchArrays(NextPairs(), x1, x2, y1, y2);
    return 1;
  }
  static void LensScore(const unsigned char* const*, int w, int h, double hfov, int closed, int n, double* score,
                        double* correction) {
    // The correction is always 0.
    Record({"getLensScore", false, false, {double(w), double(h), hfov, double(closed), double(n)}});
    *score = current()->lensScore(hfov);
    *correction = 0;
  }
  // Fixed answers the lens scan reads.
  static int HFOVPointsSigma() { return 170; }
  static int ResolutionPointsSigma() { return 500; }
  static bool NoBlackPointsSigma() { return true; }

  // Orientations are fixed: the second shot at yaw 120 and the third at 240.
  static void Search3FE(double, double, double, int, int, const double*, int c1, const double*, int, const double*,
                        int c2, const double*, int, const double*, int c3, const double*, int, int forceLens,
                        double lensFov, int, int, double* fovOut, RynOrientation* o2, RynOrientation* o3,
                        ProgressCallback cb, void* user, const unsigned char* cancel) {
    FakeLibraries& f = *current();
    Record({"getBestParameters3FE",
            cb != nullptr,
            cancel != nullptr,
            {double(c1), double(c2), double(c3), double(forceLens), lensFov}});
    *fovOut = f.foundFov;
    *o2 = {120, 0, 0};
    *o3 = {240, 0, 0};
    Work(cb, user, cancel);
  }
  // Shared by all three row searches. After the common numbers it records each pair's count, n of
  // them for a full row and n - 1 for an open one.
  static double RowSearch(const char* name, const RynPicturePairPoints* pairs, int n, int full360, double* fovOut,
                          RynOrientation* orientations, int forceLens, double lensFov, int findPitch, int findRoll,
                          double* closingYawOut, ProgressCallback cb, void* user, const unsigned char* cancel) {
    FakeLibraries& f = *current();
    LibraryCall call{
        name, cb != nullptr, cancel != nullptr, {double(n), double(full360), double(forceLens), std::round(lensFov)}};
    for (int i = 0; i < (full360 ? n : n - 1); ++i) call.numbers.push_back(pairs[i].count);
    // The index is taken before the push, so the first search reads closingYaws[0].
    const size_t search = f.rowSearchFlags.size();
    f.rowSearchFlags.emplace_back(findPitch, findRoll);
    Record(call);
    // A forced lens is the one lens searched, and the one reported.
    *fovOut = forceLens ? lensFov : f.foundFov;
    Orientations(orientations, n);
    const double closing = search < f.closingYaws.size() ? f.closingYaws[search] : f.closingYaw;
    *closingYawOut = full360 ? closing : (n - 1) * f.rowYawStep;
    Work(cb, user, cancel);
    // Always 1, whatever Work returns.
    return 1;
  }
  static double SearchFEOneSense(double, double, double, int, int, const RynPicturePairPoints* pairs, int n,
                                 int full360, double* fovOut, RynOrientation* o, int forceLens, double lensFov,
                                 int findPitch, int findRoll, double* closing, ProgressCallback cb, void* user,
                                 const unsigned char* cancel) {
    return RowSearch("getBestParametersFEOneSense", pairs, n, full360, fovOut, o, forceLens, lensFov, findPitch,
                     findRoll, closing, cb, user, cancel);
  }
  static double SearchFEROneSense(double, double, double, int, int, const RynPicturePairPoints* pairs, int n,
                                  int full360, double* fovOut, RynOrientation* o, int forceLens, double lensFov,
                                  int findPitch, int findRoll, double* closing, ProgressCallback cb, void* user,
                                  const unsigned char* cancel) {
    return RowSearch("getBestParametersFEROneSense", pairs, n, full360, fovOut, o, forceLens, lensFov, findPitch,
                     findRoll, closing, cb, user, cancel);
  }
  static double SearchOR(int, int, const RynPicturePairPoints* pairs, int n, int full360, double* fovOut,
                         RynOrientation* o, int forceLens, double hfov, int findPitch, int findRoll, double* closing,
                         ProgressCallback cb, void* user, const unsigned char* cancel) {
    return RowSearch("getBestParametersOR", pairs, n, full360, fovOut, o, forceLens, hfov, findPitch, findRoll, closing,
                     cb, user, cancel);
  }

  // Weights are recorded rounded to 1/900 so the text stays stable. The answer is the middle
  // shot's yaw plus one, for example 90 becomes 91.
  static void TuneOSFE(const unsigned char*, const unsigned char*, const unsigned char* next, double, double, double,
                       int, int, double wPrev, double wNext, int whole, double lensFov, RynOrientation* o,
                       RynOrientation* out, void*, ProgressCallback cb, void* user, const unsigned char* cancel) {
    Record({"tuneOSFE",
            cb != nullptr,
            cancel != nullptr,
            {o[1].yaw, std::round(wPrev * 900) / 900, std::round(wNext * 900) / 900, double(next != nullptr),
             double(whole), lensFov}});
    *out = {o[1].yaw + 1, o[1].pitch, o[1].roll};
    Work(cb, user, cancel);
  }
  // The middle orientation comes back unchanged; the right yaw moves by tuneRightShift.
  static void TuneOR(const unsigned char*, const unsigned char*, const unsigned char* right, int, int, double wLeft,
                     double wRight, double hfov, RynOrientation* o, RynOrientation* middle, double* rightYaw,
                     ProgressCallback cb, void* user, const unsigned char* cancel) {
    Record({"tuneOR",
            cb != nullptr,
            cancel != nullptr,
            {o[1].yaw, o[2].yaw, wLeft, wRight, double(right != nullptr), std::round(hfov)}});
    *middle = o[1];
    *rightYaw = o[2].yaw + current()->tuneRightShift;
    Work(cb, user, cancel);
  }

  // Both row-range calls answer the same configured band.
  static void RowRangeFE(double, double, double, int, int, double, double yaw, double, double, int* first, int* last) {
    Record({"getUnwrapYRangeFE", false, false, {yaw}});
    *first = current()->rowRangeFirst;
    *last = current()->rowRangeLast;
  }
  static void RowRangeOR(int, int, double, double yaw, double, double, int* first, int* last) {
    Record({"getUnwrapYRange", false, false, {yaw}});
    *first = current()->rowRangeFirst;
    *last = current()->rowRangeLast;
  }
  // Only a size query writes anything; with an output buffer the call records and returns true.
  static bool UnwrapOR(const unsigned char*, int, int, double hfov, double yaw, double, double, unsigned char* out,
                       int* panoW, int* panoH, unsigned char*, int withAlpha, ProgressCallback cb, void*,
                       const unsigned char* cancel) {
    Record({out ? "unwrapOR" : "unwrapOR size",
            cb != nullptr,
            cancel != nullptr,
            {std::round(hfov), yaw, double(withAlpha)}});
    if (!out) {
      *panoW = current()->panoW;
      *panoH = current()->panoH;
    }
    return true;
  }

  // Covers the configured rows and columns of the row window with the
  // source's first byte.
  static void Blend(const char* name, const unsigned char* source, double yaw, unsigned char* panorama,
                    unsigned char* mask, int panoW, int panoH, int y0, int y1, int colour, ProgressCallback cb,
                    void* user, const unsigned char* cancel) {
    // Records the call before blendRows consumes a call index.
    FakeLibraries& f = *current();
    Record({name,
            cb != nullptr,
            cancel != nullptr,
            {yaw, double(panoW), double(panoH), double(y0), double(y1), double(colour)}});
    const auto rows = f.blendRows(f.blendCalls++);
    // Rows end at y1 or sooner, for example blendRows 0 to 50 with y1 80 ends at 50.
    const int endRow = rows.second < 0 ? y1 : std::min(rows.second, y1);
    const int endColumn = f.blendEndColumn < 0 ? panoW : std::min(f.blendEndColumn, panoW);
    // Here, unlike the unwraps, a cancel leaves the panorama untouched.
    if (!Work(cb, user, cancel)) return;
    for (int y = std::max(rows.first, y0); y < endRow; ++y)
      for (int x = f.blendFirstColumn; x < endColumn; ++x) {
        // The buffers hold only the window starting at row y0. With y0 50, y 52, panoW 360 and x
        // 10, the index is 730.
        const size_t i = size_t(y - y0) * panoW + x;
        panorama[i * 3] = panorama[i * 3 + 1] = panorama[i * 3 + 2] = source[0];
        mask[i] = 255;
      }
  }
  static void BlendOSFE(const unsigned char* source, double, double, double, int, int, double, double yaw, double,
                        double, unsigned char* panorama, unsigned char* mask, int panoW, int panoH, int y0, int y1,
                        int colour, ProgressCallback cb, void* user, const unsigned char* cancel) {
    Blend("blendOSFE", source, yaw, panorama, mask, panoW, panoH, y0, y1, colour, cb, user, cancel);
  }
  static void BlendOSFER(const unsigned char* source, double, double, double, int, int, double, double yaw, double,
                         double, unsigned char* panorama, unsigned char* mask, int panoW, int panoH, int y0, int y1,
                         int colour, ProgressCallback cb, void* user, const unsigned char* cancel) {
    Blend("blendOSFER", source, yaw, panorama, mask, panoW, panoH, y0, y1, colour, cb, user, cancel);
  }
  static void BlendOR(const unsigned char* source, int, int, double, double yaw, double, double,
                      unsigned char* panorama, unsigned char* mask, int panoW, int panoH, int y0, int y1, int colour,
                      ProgressCallback cb, void* user, const unsigned char* cancel) {
    Blend("blendOR", source, yaw, panorama, mask, panoW, panoH, y0, y1, colour, cb, user, cancel);
  }

  static bool UnwrapPhoto(const unsigned char* photo, int W, int H, double hfov, unsigned char* strip, int* outW,
                          int* outH, ProgressCallbackPercentFirst cb, void*, const unsigned char* cancel) {
    // Multiplying by !!strip records the size only on real unwraps and 0 on size queries.
    Record({strip ? "unwrapPhoto" : "unwrapPhoto size",
            cb != nullptr,
            cancel != nullptr,
            {std::round(hfov), double(*outW * !!strip), double(*outH * !!strip)}});
    if (!strip) {
      *outW = W;
      *outH = H;
      return true;
    }
    // The strip is filled with the photo's first byte, without progress or a cancel check.
    std::memset(strip, photo ? photo[0] : 0, size_t(*outW) * *outH * 3);
    return true;
  }
  static void UnwrapMask(int, int, double, int outW, int outH, unsigned char* mask) {
    Record({"getUnwrapMask", false, false, {double(outW), double(outH)}});
    // Every pixel of the mask is marked covered.
    std::memset(mask, 255, size_t(outW) * outH);
  }

  static bool UnwrapAnnular(int kind, const unsigned char* source, int, int, double cx, double cy, double r,
                            double start, unsigned char* out, int* outW, int* outH, ProgressCallback cb, void* user,
                            const unsigned char* cancel) {
    const FakeLibraries& f = *current();
    Record({out ? "unwrap" : "unwrap size", cb != nullptr, cancel != nullptr, {double(kind), cx, cy, r, start}});
    if (!out) {
      *outW = f.stripW;
      *outH = f.stripH;
      return true;
    }
    // Column, row and the source's first byte, so mirrors show.
    for (int y = 0; y < *outH; ++y)
      for (int x = 0; x < *outW; ++x) {
        // Three bytes per pixel: column, row, then the source's first byte.
        unsigned char* p = out + (size_t(y) * *outW + x) * 3;
        p[0] = static_cast<unsigned char>(x);
        p[1] = static_cast<unsigned char>(y);
        p[2] = source[0];
      }
    // The result of Work is ignored, so a cancelled call still returns true.
    Work(cb, user, cancel);
    return true;
  }
  static void VerticalCrop(int kind, const unsigned char*, int W, int H, int fixed, int* top, int* bottom) {
    Record({"getVerticalCrop", false, false, {double(kind), double(W), double(H), double(fixed)}});
    *top = current()->cropFirst;
    *bottom = current()->cropLast;
  }
  // Face and rounded field of view tell the six face calls apart.
  static bool UnwrapCubic(const unsigned char* picture, int, int, double fov, int face, unsigned char* out, int* Wp,
                          int* Hp, unsigned char* mask, ProgressCallback cb, void* user, const unsigned char* cancel) {
    const FakeLibraries& f = *current();
    Record(
        {out ? "unwrapCubic" : "unwrapCubic size", cb != nullptr, cancel != nullptr, {std::round(fov), double(face)}});
    if (!out) {
      *Wp = f.cubeW;
      *Hp = f.cubeH;
      return true;
    }
    // The cancel is checked before writing, so a cancelled face returns false with its output
    // unwritten.
    if (!Work(cb, user, cancel)) return false;
    for (int i = 0; i < *Wp * *Hp; ++i) {
      out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = picture[0];
      // Each mask byte comes from faceMask, so a test decides which face owns each pixel.
      mask[i] = f.faceMask(face, i);
    }
    return true;
  }

  // Progress is reported before the cancel is read. With 15 steps and the cancel set during step
  // 3's report, seamStepsRun gains 3 and the result is 2; a full run gives 1.
  static int SeamCorrection(unsigned char*, const unsigned char*, int w, int h, SeamStepCallback progress, void* user,
                            const int* cancel) {
    FakeLibraries& f = *current();
    Record({"seamCorrection", progress != nullptr, cancel != nullptr, {double(w), double(h)}});
    for (int step = 1; step <= f.seamSteps; ++step) {
      ++f.seamStepsRun;
      if (progress) progress(user, step, f.seamSteps);
      if (cancel && *cancel) return 2;
    }
    return 1;
  }

  // Each instance builds its own table from the static entry points.
  StitchingLibraries table_ = [] {
    // Value-initialized, so any library entry not assigned below stays null.
    StitchingLibraries t{};
    t.detectCircle = &DetectCircle;
    t.unwrapFE = &UnwrapFE;
    t.unwrapFER = &UnwrapFER;
    t.panoToPhotoPoints = &PanoToPhoto;
    t.getBestParameters2FE = &Search2FE;
    t.matches = &Matches;
    t.seamCorrection = &SeamCorrection;
    t.matchesOneSense = &MatchesOneSense;
    t.matchesSigma = &MatchesSigma;
    t.matchesOneRow = &MatchesOneRow;
    t.getLensScore = &LensScore;
    t.getHFOVPointsSigma = &HFOVPointsSigma;
    t.getResolutionPointsSigma = &ResolutionPointsSigma;
    t.getNoBlackPointsSigma = &NoBlackPointsSigma;
    t.getBestParameters3FE = &Search3FE;
    t.getBestParametersFEOneSense = &SearchFEOneSense;
    t.getBestParametersFEROneSense = &SearchFEROneSense;
    t.getBestParametersOR = &SearchOR;
    t.tuneOSFE = &TuneOSFE;
    t.tuneOR = &TuneOR;
    t.getUnwrapYRangeFE = &RowRangeFE;
    t.getUnwrapYRange = &RowRangeOR;
    t.unwrapOR = &UnwrapOR;
    t.blendOSFE = &BlendOSFE;
    t.blendOSFER = &BlendOSFER;
    t.blendOR = &BlendOR;
    t.unwrapPhoto = &UnwrapPhoto;
    t.getUnwrapMask = &UnwrapMask;
    t.unwrapAnnular = &UnwrapAnnular;
    t.getVerticalCrop = &VerticalCrop;
    t.unwrapCubic = &UnwrapCubic;
    return t;
  }();
};

}  // namespace rtest
