/*
 * Tests the binary floor plan file. SerializeDocument turns a document's parts into bytes;
 * ParseDocument and ReadDocument turn bytes or a file back into a ReadResult that holds either a
 * document or an error with its reason; WriteDocument saves to a path. The tests pin the byte
 * layout of a new plan and check that save, open and save again gives identical bytes for
 * generated plans. They also check that damaged, cut, oversized or unreadable input is refused
 * whole with a named reason, that a failed save keeps the previous file, and that DocumentChanged
 * compares the open plan with the file on disk.
 */
#include "io/FloorPlanFile.h"

#include "decoration/Light2D.h"
#include "model/SketchRules.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "reader_guards.h"
#include "temp_folder.h"

namespace rs = ryn::roomsmith;

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Reads a value at any offset, aligned or not, by copying its bytes in the machine's byte order;
// the layout tests use it to read single fields.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// A fresh document for a 1000 x 700 work area; the layout test reads its canvas back as 2048 x
// 1536.
rs::FloorPlanDocument NewPlan() {
  rs::FloorPlanDocument d;
  rs::NewDocument(d, 1000, 700);
  return d;
}

// Plans as a user makes them: rooms, then walls drawn, moved, extruded,
// deleted and corners cut, on a grid half of the time so that things meet.
rs::FloorPlanDocument GeneratedPlan(unsigned seed) {
  rs::FloorPlanDocument d = NewPlan();
  rs::uSetObj& s = d.sketch;
  std::mt19937 rng(seed);
  // Gives a uniform integer from 0 to n - 1.
  const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Grid coordinates are multiples of 20 from 0 to 800; the others are anywhere from -5 to 805.
  const auto coord = [&] { return pick(2) ? 20.0 * pick(41) : std::uniform_real_distribution<double>(-5, 805)(rng); };
  for (int i = 0; i < 4; ++i) {
    // Since coord() is at least -5, every room side is at least 60 - 5/4 = 58.75 long.
    const double x = coord(), y = coord(), w = 60 + coord() / 4, h = 60 + coord() / 4;
    s.AddSegment(x, y, x + w, y);
    s.AddSegment(x + w, y, x + w, y + h);
    s.AddSegment(x + w, y + h, x, y + h);
    s.AddSegment(x, y + h, x, y);
  }
  for (int step = 0; step < 20; ++step) {
    switch (pick(6)) {
      case 0:
      case 1: s.AddSegment(coord(), coord(), coord(), coord()); break;
      case 2:
        // Each edit of an existing point or wall checks the count first, because pick(0) would
        // draw from an empty range.
        if (s.GetPointCount()) s.MovePoint(s.GetPoint(pick(s.GetPointCount())), coord(), coord());
        break;
      case 3:
        if (s.GetWallCount()) s.ExtrudeWall(s.GetWall(pick(s.GetWallCount())), coord() - 400, coord() - 400);
        break;
      case 4:
        if (s.GetWallCount()) s.DeleteWall(s.GetWall(pick(s.GetWallCount())));
        break;
      default:
        if (const auto cut = s.FindCornerCut(coord(), coord(), coord(), coord())) s.CutCorner(*cut);
        break;
    }
    // Crossings are resolved after every step, so the next edit starts from the resolved sketch.
    s.ResolveAllCrossings();
  }
  // Canvas, decoration and view values other than a new plan's, so the round trip shows that each
  // one is written and read back rather than left at its default.
  d.canvas.zoom = 0.8f * 0.8f;
  d.canvas.scale = 1.37f;
  d.canvas.scrollX = -120;
  d.scroll = {0.25f, 1.0f};
  d.decoration.properties.unitIndex = 3;
  d.decoration.properties.unitFactor = 0.01;
  d.decoration.properties.wallColor = 0x123456;
  d.view.cameraTilt = 12.5;
  d.view.wallHeightMode = 3;
  d.view.autoRender = 0;
  return d;
}

}  // namespace

TEST(FloorPlanFile, HeaderIsTheKindTextAndItsDerivedBytes) {
  // A fixed table. Any change to FileHeader breaks this test, and since any changed header byte is
  // refused, files with the old header would no longer open.
  const std::array<std::uint8_t, 32> expected = {
      0x52, 0x53, 0x4D, 0x53, 0x41, 0x56, 0x45, 0xEB, 0x04, 0x6D, 0xD7, 0x22, 0xA0, 0x3D, 0x6B, 0x20,
      0x23, 0x80, 0x8C, 0xD4, 0x00, 0x7E, 0x4B, 0x00, 0x9D, 0x5F, 0x00, 0x68, 0xD3, 0x00, 0xB7, 0x9A};
  EXPECT_EQ(rs::FileHeader(), expected);
}

TEST(FloorPlanFile, NewDocumentIsWrittenFieldByField) {
  rs::FloorPlanDocument d = NewPlan();
  // A new plan takes 257 bytes: the 32-byte header, counts and the canvas record up to offset 80,
  // the decoration from 80, and an 81-byte view block at the end.
  const auto bytes = rs::SerializeDocument(rs::PartsOf(d));
  ASSERT_EQ(bytes.size(), 257u);
  EXPECT_TRUE(std::equal(rs::FileHeader().begin(), rs::FileHeader().end(), bytes.begin()));
  EXPECT_EQ(At<std::int32_t>(bytes, 32), 0);  // points
  EXPECT_EQ(At<std::int32_t>(bytes, 36), 0);  // walls
  EXPECT_EQ(At<std::int32_t>(bytes, 40), 2048);
  EXPECT_EQ(At<std::int32_t>(bytes, 44), 1536);
  // Scroll = (canvas - work area) × slider, here (2048 - 1000) × 0.5 = 524 and (1536 - 700) × 0.5
  // = 418.
  EXPECT_EQ(At<std::int32_t>(bytes, 48), (2048 - 1000) / 2);  // the sliders at 0.5
  EXPECT_EQ(At<std::int32_t>(bytes, 52), (1536 - 700) / 2);
  EXPECT_EQ(At<float>(bytes, 56), 1.0f);
  EXPECT_EQ(At<float>(bytes, 60), 1.0f);
  EXPECT_EQ(At<std::int64_t>(bytes, 64), 0);
  EXPECT_EQ(At<float>(bytes, 72), 0.5f);
  EXPECT_EQ(At<float>(bytes, 76), 0.5f);
  // Decoration: illumination switch, then the properties record.
  EXPECT_EQ(bytes[80], 0);
  EXPECT_EQ(At<float>(bytes, 81), 1.67f);
  EXPECT_EQ(At<double>(bytes, 95), 0.0328083333333354);
  EXPECT_EQ(At<double>(bytes, 103), 220.0);
  EXPECT_EQ(At<std::uint32_t>(bytes, 111), 0x475A93u);
  EXPECT_EQ(bytes[115], 0);  // no lamp list
  // The view block closes the file.
  const std::size_t v = bytes.size() - 81;
  EXPECT_DOUBLE_EQ(At<double>(bytes, v), 2252.8);
  EXPECT_EQ(At<double>(bytes, v + 8), 0.0);
  EXPECT_EQ(At<double>(bytes, v + 16), 40.0);
  EXPECT_EQ(At<double>(bytes, v + 24), -70.0);
  EXPECT_EQ(At<float>(bytes, v + 56), 40.0f);
  EXPECT_EQ(bytes[v + 60], 1);
  EXPECT_EQ(At<std::int32_t>(bytes, v + 61), 84);
  EXPECT_EQ(At<std::int32_t>(bytes, v + 65), 30);
  EXPECT_EQ(At<std::int32_t>(bytes, v + 69), 1);
  EXPECT_EQ(At<float>(bytes, v + 73), 0.8f);
  EXPECT_EQ(At<float>(bytes, v + 77), 0.9f);

}

TEST(FloorPlanFile, ANewPlanWritesEverySetPresentAndEmptyAndNoOutlines) {
  rs::FloorPlanDocument d = NewPlan();
  // The ambient colour is program-wide state and not part of the document, so it is put back right
  // after serialising to keep other tests unaffected; the file still records its 0.5 at offset
  // 120.
  rs::SetAmbientColor({0.25f, 0.5f, 0.75f});
  const std::vector<std::uint8_t> bytes = rs::SerializeDocument(rs::PartsOf(d));
  rs::SetAmbientColor({1, 1, 1});
  ASSERT_EQ(bytes.size(), 80u + 96 + rs::kViewBlockSize);
  EXPECT_EQ(bytes[115], 0) << "no lamp list";
  EXPECT_EQ(At<float>(bytes, 120), 0.5f) << "the program's ambient light";
  EXPECT_EQ(At<float>(bytes, 128), 1.0f) << "ambient darkness";
  EXPECT_EQ(bytes[132], 0) << "no lamp groups";
  EXPECT_EQ(bytes[133], 1) << "walls present";
  EXPECT_EQ(At<std::int64_t>(bytes, 134), 0) << "no vertices, no walls";
  EXPECT_EQ(bytes[142], 0) << "no building outlines";
  // Five sets follow, five bytes apart from offset 143, each a presence byte of 1 and an int32
  // count of 0.
  for (std::size_t set = 0; set < 5; ++set) {
    EXPECT_EQ(bytes[143 + 5 * set], 1) << set;
    EXPECT_EQ(At<std::int32_t>(bytes, 144 + 5 * set), 0) << set;
  }
  EXPECT_EQ(At<float>(bytes, 168), 0.5f);
  EXPECT_EQ(At<float>(bytes, 172), 0.5f);
  // Even a new plan must read back and write the same bytes.
  const rs::ReadResult read = rs::ParseDocument(bytes.data(), bytes.size());
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(rs::SerializeDocument(rs::PartsOf(*read.document)), bytes);
}

TEST(FloorPlanFile, SaveOpenSaveIsByteIdentical) {
  rtest::TempFolder tmp;
  // For each of a hundred generated plans, the written file must read back and serialise to the
  // same bytes. The reader must also set the next wall id to one past the largest saved id, or to
  // 1 when there are no walls.
  for (unsigned seed = 1; seed <= 100; ++seed) {
    const rs::FloorPlanDocument plan = GeneratedPlan(seed);
    const std::string path = tmp / ("plan" + std::to_string(seed) + ".rsm");
    ASSERT_TRUE(rs::WriteDocument(path, rs::PartsOf(plan)));
    const rs::ReadResult read = rs::ReadDocument(path);
    ASSERT_TRUE(read.document) << seed << ": " << read.error;
    EXPECT_EQ(rs::SerializeDocument(rs::PartsOf(*read.document)), FileBytes(path)) << seed;
    EXPECT_EQ(read.document->sketch.GetNextWallId(), plan.sketch.GetWallCount() ? [&] {
      std::uint32_t largest = 0;
      for (int i = 0; i < plan.sketch.GetWallCount(); ++i) largest = std::max(largest, plan.sketch.GetWall(i)->GetId());
      return largest + 1;
    }() : 1u);
  }
}

TEST(FloorPlanFile, ReadingRestoresTheViewAndItsSliders) {
  rs::FloorPlanDocument plan = GeneratedPlan(3);
  plan.view.fieldOfView = 61;
  plan.view.sunSlider = 0.25f;
  // Both temporaries live until the end of the full expression, so the pointer stays valid, and
  // both serialisations of the same plan have the same size.
  const auto read = rs::ParseDocument(rs::SerializeDocument(rs::PartsOf(plan)).data(),
                                      rs::SerializeDocument(rs::PartsOf(plan)).size());
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(read.document->view.wallHeightMode, 3);
  EXPECT_EQ(read.document->view.autoRender, 0);
  // The field of view is read back as a slider position, so 61 gives 26/65.
  EXPECT_FLOAT_EQ(read.document->view.fovSlider, 26.0f / 65);
  EXPECT_EQ(read.document->view.sunSlider, 0.25f);
  EXPECT_EQ(read.document->canvas.scale, 1.37f);
  EXPECT_EQ(read.document->decoration.properties.unitIndex, 3);
}

// The canvas record keeps the sketch's scroll in pixels of the work area,
// which the window's size decides as much as the slider fractions. A plan
// opened on another screen, or in a window resized since, is still the
// plan of its file until the user scrolls, zooms or resizes the canvas.
TEST(FloorPlanFile, AScrollMovedOnlyByTheWorkAreaIsWrittenAsTheFileHoldsIt) {
  rs::FloorPlanDocument plan = GeneratedPlan(4);
  plan.scroll = {0.5f, 0.375f};
  // Sketch mode lays the scroll out for its work area from the fractions.
  const auto layOut = [](rs::FloorPlanDocument& d, int width, int height) {
    // Turns a slider fraction into a pixel scroll for the given work-area size.
    d.canvas.scrollX = rs::ScrollFor(d.canvas.zoom, d.canvas.canvasWidth, width, d.scroll.x);
    d.canvas.scrollY = rs::ScrollFor(d.canvas.zoom, d.canvas.canvasHeight, height, d.scroll.y);
  };
  // Saved with a work area of 976 x 648, as the samples are.
  layOut(plan, 976, 648);
  const std::vector<std::uint8_t> bytes = rs::SerializeDocument(rs::PartsOf(plan));
  const auto write = [](const rs::FloorPlanDocument& d) { return rs::SerializeDocument(rs::PartsOf(d)); };
  // Opened where the work area is 1232 x 904, then the window resized to
  // 800 x 500 in sketch mode: the fractions follow the pixels.
  const auto opened = [&](const std::vector<std::uint8_t>& file, bool resized) {
    rs::ReadResult read = rs::ParseDocument(file.data(), file.size());
    EXPECT_TRUE(read.document) << read.error;
    rs::FloorPlanDocument d = std::move(*read.document);
    // Each opened copy is laid out for 1232 x 904, so its pixel scroll differs from the one saved
    // at 976 x 648.
    layOut(d, 1232, 904);
    if (resized) {
      const rs::SketchScroll before = d.scroll;
      d.scroll.x = rs::FractionFor(d.canvas.scrollX, d.canvas.zoom, d.canvas.canvasWidth, 800);
      d.scroll.y = rs::FractionFor(d.canvas.scrollY, d.canvas.zoom, d.canvas.canvasHeight, 500);
      layOut(d, 800, 500);
      // FollowResize is given the fractions from before and after the resize, which is what keeps
      // a resize from counting as the user's scroll.
      d.canvas.FollowResize(before, d.scroll);
      EXPECT_NE(d.scroll.x, before.x);
    }
    return d;
  };

  {
    rs::FloorPlanDocument d = opened(bytes, false);
    // The pixel scroll differs, yet the bytes must match, because nothing the user did has moved
    // it.
    ASSERT_NE(d.canvas.scrollX, plan.canvas.scrollX);
    EXPECT_EQ(write(d), bytes) << "only the work area differs";
  }
  EXPECT_EQ(write(opened(bytes, true)), bytes) << "a resize is not the user's scroll";

  // A scroll of the user's is the plan's: written as the work area has it now.
  rs::FloorPlanDocument scrolled = opened(bytes, true);
  scrolled.scroll.x = 0.25f;
  layOut(scrolled, 800, 500);
  const std::vector<std::uint8_t> moved = write(scrolled);
  EXPECT_NE(moved, bytes);
  const rs::ReadResult again = rs::ParseDocument(moved.data(), moved.size());
  ASSERT_TRUE(again.document) << again.error;
  // The written scroll is the one for fraction 0.25 in the 800-wide work area where the user
  // scrolled.
  EXPECT_EQ(again.document->canvas.scrollX, rs::ScrollFor(plan.canvas.zoom, plan.canvas.canvasWidth, 800, 0.25f));
  EXPECT_EQ(again.document->scroll.x, 0.25f);
  EXPECT_EQ(again.document->canvas.scrollY, scrolled.canvas.scrollY);
  EXPECT_EQ(again.document->scroll.y, scrolled.scroll.y);
  // Once saved, that scroll is the file's on any screen.
  scrolled.canvas.RememberStoredScroll(scrolled.scroll);
  layOut(scrolled, 1600, 1000);
  EXPECT_EQ(write(scrolled), moved);
  EXPECT_EQ(write(opened(moved, true)), moved);

  // So is a zoom, and a new canvas size.
  {
    rs::FloorPlanDocument d = opened(bytes, true);
    d.canvas.zoom = 1.25f;
    layOut(d, 800, 500);
    EXPECT_NE(write(d), bytes);
  }
  {
    rs::FloorPlanDocument d = opened(bytes, true);
    d.canvas.canvasWidth = 3000;
    EXPECT_NE(write(d), bytes);
  }
  // Scrolling back to where the file was is the file again.
  {
    rs::FloorPlanDocument d = opened(bytes, true);
    const rs::SketchScroll was = d.scroll;
    d.scroll.x = 0.25f;
    layOut(d, 800, 500);
    // Putting the earlier fractions back and laying out again must give the file's bytes, not the
    // pixels of the detour.
    d.scroll = was;
    layOut(d, 800, 500);
    EXPECT_EQ(write(d), bytes);
    // A new document has no file's scroll.
    rs::NewDocument(d, 800, 500);
    // The stored flag is cleared, so nothing from the earlier file's scroll carries over.
    EXPECT_FALSE(d.canvas.stored);
  }
}

TEST(FloorPlanFile, EveryChangedHeaderByteIsRefused) {
  const auto good = rs::SerializeDocument(rs::PartsOf(GeneratedPlan(5)));
  // Each of the kHeaderSize bytes, flipped in its lowest bit, must make the whole read fail with
  // an error.
  for (std::size_t i = 0; i < rs::kHeaderSize; ++i) {
    auto bytes = good;
    bytes[i] ^= 0x01;
    const auto read = rs::ParseDocument(bytes.data(), bytes.size());
    EXPECT_FALSE(read.document) << i;
    EXPECT_FALSE(read.error.empty());
  }
}

TEST(FloorPlanFile, DamagedDocumentsAreRefusedWhole) {
  const auto good = rs::SerializeDocument(rs::PartsOf(GeneratedPlan(7)));
  // Each record's offset in this plan: the point count at 32 and 8 bytes per point, then the wall
  // count and 12 bytes per wall, then a 40-byte canvas record, then the decoration; the view block
  // is the last 81 bytes.
  const int points = At<std::int32_t>(good, 32);
  const std::size_t walls = 36 + 8 * static_cast<std::size_t>(points);
  const std::size_t canvas = walls + 4 + 12 * static_cast<std::size_t>(At<std::int32_t>(good, walls));
  const std::size_t decoration = canvas + 40;
  const std::size_t view = good.size() - 81;
  // Copies the good bytes and writes one value over them at an offset.
  const auto with = [&good](std::size_t offset, auto value) {
    auto bytes = good;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"point count past the end", with(32, std::int32_t{1} << 28)},
      {"negative wall count", with(walls, std::int32_t{-3})},
      {"wall naming a missing point", with(walls + 4, std::int32_t{points})},
      {"canvas width 0", with(canvas, std::int32_t{0})},
      {"zoom 0", with(canvas + 16, 0.0f)},
      {"scale not a number", with(canvas + 20, std::nanf(""))},
      {"scroll fraction 2", with(canvas + 32, 2.0f)},
      {"illumination switch 2", with(decoration, std::uint8_t{2})},
      {"unit index 4", with(decoration + 11, std::int32_t{4})},
      {"lamp list with lamps", [&] {
         // Sets the lamp-list byte and inserts an int32 count of 1 right after it.
         auto bytes = with(decoration + 35, std::uint8_t{1});
         bytes.insert(bytes.begin() + static_cast<long>(decoration) + 36, {1, 0, 0, 0});
         return bytes;
       }()},
      {"rooms in the decoration", with(decoration + 35 + 17 + 1 + 9 + 1 + 1, std::int32_t{1})},
      {"camera tilt infinite", with(view + 16, HUGE_VAL)},
      {"trailing byte", [&] {
         auto bytes = good;
         bytes.push_back(0);
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    const auto read = rs::ParseDocument(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(read.document) << c.what;
    EXPECT_FALSE(read.error.empty()) << c.what;
  }
  // Cut at every length, the file never reads.
  for (std::size_t n = 0; n < good.size(); ++n)
    ASSERT_FALSE(rs::ParseDocument(good.data(), n).document) << n;
  // The unchanged file still reads, so each refusal above comes from its change alone.
  EXPECT_TRUE(rs::ParseDocument(good.data(), good.size()).document);
}

TEST(FloorPlanFile, ARefusedFileLeavesTheOpenPlanAlone) {
  rtest::TempFolder tmp;
  rs::FloorPlanDocument open = GeneratedPlan(11);
  const auto before = rs::SerializeDocument(rs::PartsOf(open));
  auto damaged = rs::SerializeDocument(rs::PartsOf(GeneratedPlan(12)));
  // Two faults together: one flipped byte and the last 10 bytes cut off.
  damaged[200] ^= 0xFF;
  damaged.erase(damaged.end() - 10, damaged.end());
  WriteBytes(tmp / "bad.rsm", damaged);
  // The caller swaps only a complete result in.
  rs::ReadResult read = rs::ReadDocument(tmp / "bad.rsm");
  // The caller replaces the open plan only when a document came back.
  if (read.document) open = std::move(*read.document);
  EXPECT_FALSE(read.document);
  EXPECT_EQ(rs::SerializeDocument(rs::PartsOf(open)), before);
  EXPECT_FALSE(rs::ReadDocument(tmp / "missing.rsm").document);
  EXPECT_FALSE(rs::ReadDocument(tmp.path()).document);  // a folder
  // A huge file is refused before it is read into memory.
  std::filesystem::resize_file(tmp / "bad.rsm", std::uintmax_t{1} << 30);
  EXPECT_FALSE(rs::ReadDocument(tmp / "bad.rsm").document);
}

// A named pipe typed into the Open dialog is refused at once, not waited on
// for a writer that never comes; nor does the unsaved-change test wait on one.
TEST(FloorPlanFile, APipeNamedAsTheDocumentIsRefusedWithoutWaiting) {
  rtest::PipeWithoutWriter pipe("plan.rsm");
  ASSERT_FALSE(pipe.path().empty());
  const rs::ReadResult read = rs::ReadDocument(pipe.path());
  EXPECT_FALSE(read.document);
  EXPECT_EQ(read.error, "the file cannot be opened: not a regular file");
  // DocumentChanged reports a change for a pipe path instead of waiting to read it.
  EXPECT_TRUE(rs::DocumentChanged(rs::PartsOf(GeneratedPlan(3)), pipe.path()));
  EXPECT_FALSE(pipe.WriterWasNeeded()) << "the document reader waited on the pipe";
}

// A document the user may not read says so rather than passing for a missing one.
TEST(FloorPlanFile, ADocumentThatMayNotBeReadSaysSo) {
  // A root user can read a mode-0 file, so this case cannot be shown as root.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  rtest::TempFolder tmp;
  WriteBytes(tmp / "locked.rsm", rs::SerializeDocument(rs::PartsOf(GeneratedPlan(5))));
  ASSERT_EQ(::chmod((tmp / "locked.rsm").c_str(), 0), 0);
  EXPECT_EQ(rs::ReadDocument(tmp / "locked.rsm").error, "the file cannot be opened: permission denied");
  EXPECT_EQ(rs::ReadDocument(tmp / "missing.rsm").error, "the file cannot be opened: no such file");
}

TEST(FloorPlanFile, AFailedSaveKeepsThePreviousFile) {
  rtest::TempFolder tmp;
  const std::string path = tmp / "plan.rsm";
  ASSERT_TRUE(rs::WriteDocument(path, rs::PartsOf(NewPlan())));
  const auto previous = FileBytes(path);
  // Files may not grow past 300 bytes: the bigger plan cannot be written.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ryn::imagefiles::WriteFailure why{};
  const bool saved = rs::WriteDocument(path, rs::PartsOf(GeneratedPlan(2)), &why);
  // The limit and handler are restored before any check, so a failing check cannot leave them in
  // place.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(why, ryn::imagefiles::WriteFailure::TooLarge);
  EXPECT_EQ(FileBytes(path), previous);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), std::filesystem::directory_iterator()), 1);
  // A folder that does not exist is reported as MissingFolder.
  EXPECT_FALSE(rs::WriteDocument(tmp / "no/such/folder/plan.rsm", rs::PartsOf(NewPlan()), &why));
  EXPECT_EQ(why, ryn::imagefiles::WriteFailure::MissingFolder);
  // A plan the user made read-only is not replaced without being asked.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(rs::WriteDocument(path, rs::PartsOf(GeneratedPlan(2)), &why));
  EXPECT_EQ(why, ryn::imagefiles::WriteFailure::ReadOnlyFile);
  EXPECT_EQ(FileBytes(path), previous);
}

// The open error names why a file did not open: what opening it met, or
// what its bytes are. A file cut off anywhere says so, whatever record the
// cut falls in; one whose bytes make no sense is damaged.
TEST(FloorPlanFile, ARefusedFileNamesItsReason) {
  rtest::TempFolder tmp;
  const auto good = rs::SerializeDocument(rs::PartsOf(GeneratedPlan(7)));
  // Every cut length reports kDocumentCutOff, including zero bytes and cuts inside the header.
  for (std::size_t n = 0; n < good.size(); ++n)
    ASSERT_EQ(rs::ParseDocument(good.data(), n).reason, rs::kDocumentCutOff) << n;
  auto damaged = good;
  damaged[32 + 4 + 8] = 0xFF;  // the first point's x: NaN bits
  damaged[32 + 4 + 9] = 0xFF;
  damaged[32 + 4 + 10] = 0xFF;
  damaged[32 + 4 + 11] = 0xFF;
  auto longer = good;
  longer.push_back(0);
  auto otherHeader = good;
  // A changed header means the bytes are not a document at all, while an extra byte after a valid
  // plan counts as damage.
  otherHeader[3] = 'X';
  WriteBytes(tmp / "damaged.rsm", damaged);
  WriteBytes(tmp / "longer.rsm", longer);
  WriteBytes(tmp / "picture.rsm", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'});
  WriteBytes(tmp / "other header.rsm", otherHeader);
  WriteBytes(tmp / "empty.rsm", {});
  // A good plan grown to 1 << 30 bytes must be refused for its size, before its bytes are judged.
  WriteBytes(tmp / "huge.rsm", good);
  std::filesystem::resize_file(tmp / "huge.rsm", std::uintmax_t{1} << 30);
  rtest::PipeWithoutWriter pipe("plan.rsm");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {tmp / "missing.rsm", "no such file"},
      {tmp.path(), "not a regular file"},
      {pipe.path(), "not a regular file"},
      {tmp / "huge.rsm", "the file is too large"},
      {tmp / "picture.rsm", rs::kNotADocument},
      {tmp / "other header.rsm", rs::kNotADocument},
      {tmp / "empty.rsm", rs::kDocumentCutOff},
      {tmp / "damaged.rsm", rs::kDocumentDamaged},
      {tmp / "longer.rsm", rs::kDocumentDamaged},
  };
  // Opening errors report their cause as the reason, and content errors report one of the
  // kNotADocument, kDocumentCutOff and kDocumentDamaged constants.
  for (const auto& c : cases) {
    const rs::ReadResult read = rs::ReadDocument(c.path);
    EXPECT_FALSE(read.document) << c.path;
    EXPECT_EQ(read.reason, c.reason) << c.path;
  }
}

TEST(UnsavedChanges, EmptyPlansNeverCountAndUnsavedOnesAlways) {
  rtest::TempFolder tmp;
  rs::FloorPlanDocument d = NewPlan();
  // An empty path means the plan was never saved: an empty plan counts as unchanged, and one with
  // a wall counts as changed.
  EXPECT_FALSE(rs::DocumentChanged(rs::PartsOf(d), ""));
  d.sketch.AddSegment(0, 0, 100, 0);
  EXPECT_TRUE(rs::DocumentChanged(rs::PartsOf(d), ""));

  const std::string path = tmp / "plan.rsm";
  ASSERT_TRUE(rs::WriteDocument(path, rs::PartsOf(d)));
  EXPECT_FALSE(rs::DocumentChanged(rs::PartsOf(d), path));
  // A change to the view alone counts as a change.
  d.view.cameraHeading = 10;
  EXPECT_TRUE(rs::DocumentChanged(rs::PartsOf(d), path));
  // -70 is the heading a new plan writes, so the bytes match the file again and nothing has
  // changed.
  d.view.cameraHeading = -70;
  EXPECT_FALSE(rs::DocumentChanged(rs::PartsOf(d), path));
  d.sketch.AddSegment(0, 50, 100, 50);
  EXPECT_TRUE(rs::DocumentChanged(rs::PartsOf(d), path));
  ASSERT_TRUE(rs::WriteDocument(path, rs::PartsOf(d)));
  EXPECT_FALSE(rs::DocumentChanged(rs::PartsOf(d), path));
  std::filesystem::remove(path);
  // Once the file is removed, there is nothing left to compare with, so the plan counts as
  // changed.
  EXPECT_TRUE(rs::DocumentChanged(rs::PartsOf(d), path));
}
