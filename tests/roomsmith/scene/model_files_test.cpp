/*
 * Tests the readers of the 3D model data: binary mesh group files, text model descriptions, size
 * files with a 120 by 64 fallback, and the furniture table that loads, places and turns models.
 * The helpers build a one-triangle group, patch single integers in it and write files into a
 * temporary folder. Notices collects every name and problem the code under test reports through
 * its sink callback. The ModelTable fixture writes the triangle group where a part named Tri is
 * found, so each description test only writes its model text and builds a table.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../CommaLocale.h"
#include "decoration/ObjInWall.h"
#include "scene/ModelFiles.h"
#include "support/temp_folder.h"
#include "support/reader_guards.h"

namespace ryn::roomsmith {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One triangle with one normal, three texture coordinates and its three
// edges: 196 bytes on file.
std::unique_ptr<uMesh3D> Triangle(float x = 1, float y = 2, float z = 3) {
  auto m = std::make_unique<uMesh3D>();
  const std::int32_t a = m->AddVertex(x, y, z), b = m->AddVertex(x + 1, y, z), c = m->AddVertex(x, y + 1, z);
  const std::int32_t ta = m->AddTexCoord(0, 0), tb = m->AddTexCoord(1, 0), tc = m->AddTexCoord(0, 1);
  const std::int32_t n = m->AddNormal(0, 0, 1);
  // The face takes its three vertex indices, then its three texture coordinate indices, then its
  // one normal index, each as returned by the Add calls above.
  m->AddFace(a, b, c, ta, tb, tc, n);
  // A lone triangle gives three edges that each have only one face, which is why the round-trip
  // test expects the second face of edge 0 to be -1.
  m->BuildEdges();
  m->Freeze();
  return m;
}

// The default triangle sits at (1, 2, 3); tests patch these bytes at fixed offsets, so the layout
// must stay as the offsets comment below describes.
Bytes TriangleGroup() {
  auto m = Triangle();
  return MeshGroupBytes({m.get()});
}

// Writes v in the machine's byte order over four bytes starting at at; at + 4 must not pass the
// end of b.
void Put(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); }

void WriteFile(const std::string& path, const std::string& text) {
  // Fresh temporary folders hold none of the nested data folders, so each parent is made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps each '\n' as written, which the line-end tests rely on.
  std::ofstream(path, std::ios::binary) << text;
}
void WriteFile(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

struct Notices {
  std::vector<std::string> names;
  std::vector<ModelProblem> problems;
  // The callback keeps a pointer to this Notices, so the Notices must outlive every table or
  // reader given the sink.
  ModelNotice Sink() {
    return [this](const std::string& n, ModelProblem p) {
      names.push_back(n);
      problems.push_back(p);
    };
  }
};

TEST(MeshGroupFile, OneTriangleRoundTripsBitForBit) {
  const Bytes bytes = TriangleGroup();
  // 196 = 4 (mesh count) + 20 (five counts) + 36 + 52 + 12 + 24 + 48 for the one mesh's arrays.
  ASSERT_EQ(bytes.size(), 196u);
  const auto meshes = ParseMeshGroup(bytes.data(), bytes.size());
  ASSERT_TRUE(meshes);
  ASSERT_EQ(meshes->size(), 1u);
  const uMesh3D& m = *(*meshes)[0];
  EXPECT_EQ(m.GetVertexCount(), 3);
  EXPECT_EQ(m.GetEdgeCount(), 3);
  EXPECT_EQ(m.GetEdges()[0].secondFace, -1);
  // Writing the parsed mesh back gives the input bytes, so no field is dropped or changed on the
  // way through.
  EXPECT_EQ(MeshGroupBytes({&m}), bytes);
}

TEST(MeshGroupFile, EveryTruncationIsRefused) {
  const Bytes bytes = TriangleGroup();
  // Every prefix from 0 to 195 bytes is tried, including the one without even the mesh count.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ParseMeshGroup(cut.data(), cut.size())) << size << " bytes";
  }
}

TEST(MeshGroupFile, BadCountsAndIndicesAreRefused) {
  // Offsets in the one-triangle group: count, then five counts, vertices
  // (36), the face (52), normal (12), texture coordinates (24), edges (48).
  constexpr std::size_t kCounts = 4, kFace = 24 + 36, kEdges = kFace + 52 + 12 + 24;
  struct Case {
    const char* what;
    std::size_t at;
    std::int32_t value;
  };
  // Each value is negative, past the array it indexes, or a count the remaining bytes cannot hold.
  // A second face of -1 is the one-sided edge mark, so that case uses 1 instead.
  const Case cases[] = {
      {"mesh count -1", 0, -1},
      {"mesh count beyond the bytes", 0, 0x7fffffff},
      {"two meshes, one record", 0, 2},
      {"vertex count -1", kCounts, -1},
      {"vertex count beyond the bytes", kCounts, 0x40000000},
      {"face count beyond the bytes", kCounts + 4, 0x7fffffff},
      {"edge count -5", kCounts + 16, -5},
      {"face vertex past the vertices", kFace, 3},
      {"face vertex negative", kFace + 8, -1},
      {"face edge past the edges", kFace + 12, 3},
      {"face edge below -1", kFace + 16, -2},
      {"face texture coordinate past the array", kFace + 24, 3},
      {"face normal past the normals", kFace + 36, 1},
      {"vertex normal past the normals", kFace + 40, 7},
      {"edge vertex past the vertices", kEdges, 99},
      {"edge first face missing", kEdges + 8, -1},
      {"edge second face past the faces", kEdges + 12, 1},
  };
  for (const Case& c : cases) {
    // A fresh group for each case keeps exactly one field wrong at a time.
    Bytes b = TriangleGroup();
    Put(b, c.at, c.value);
    EXPECT_FALSE(ParseMeshGroup(b.data(), b.size())) << c.what;
  }
  // Four zero bytes are a mesh count of 0. This gives a present but empty result, unlike a
  // failure, which gives none.
  const Bytes empty{0, 0, 0, 0};
  const auto none = ParseMeshGroup(empty.data(), empty.size());
  ASSERT_TRUE(none) << "a group of no meshes is sound";
  EXPECT_TRUE(none->empty());
}

TEST(MeshGroupFile, ABrokenOrMissingFileIsOneNoticeAndNoMeshes) {
  rtest::TempFolder dir;
  Bytes broken = TriangleGroup();
  // Offset 4 is the first mesh's vertex count.
  Put(broken, 4, -1);
  WriteFile(dir / "Broken.grp", broken);
  // Missing.grp is never written. Each file gets its own Notices, and the notice names the file by
  // its leaf name, not its folder.
  for (const std::string name : {"Broken.grp", "Missing.grp"}) {
    Notices notices;
    EXPECT_TRUE(ReadMeshGroup(dir / name, notices.Sink()).empty());
    EXPECT_EQ(notices.names, std::vector<std::string>{name});
    EXPECT_EQ(notices.problems,
              std::vector<ModelProblem>{name == "Missing.grp" ? ModelProblem::Missing : ModelProblem::Unreadable});
  }
}

// Part count, part name, four matrix rows, a mesh count line marked #[n], then per mesh a colour
// line and a texture line, where (null) means no texture. The matrix is the identity.
const char* kOnePart =
    "1\nTri\n1.000000 0.000000 0.000000 0.000000\n0.000000 1.000000 0.000000 0.000000\n"
    "0.000000 0.000000 1.000000 0.000000\n0.000000 0.000000 0.000000 1.000000\n   #[2]\n"
    "0: 0.500000, 0.250000, 1.000000\n(null)\n1: 1, 1, 1\nwood/oak.jpg\n";

// Shared by the plain and comma-locale tests, so both check the very same expectations.
void ExpectOnePartRead() {
  const auto parts = ParseModelDescription(kOnePart);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 1u);
  const ModelPartLines& p = (*parts)[0];
  EXPECT_EQ(p.name, "Tri");
  EXPECT_EQ(p.matrix, SetIdentity4());
  ASSERT_EQ(p.meshes.size(), 2u);
  EXPECT_EQ(p.meshes[0].colour, (Vec3{0.5f, 0.25f, 1}));
  EXPECT_EQ(p.meshes[0].texture, "") << "(null): drawn in its colour";
  EXPECT_EQ(p.meshes[1].texture, "wood/oak.jpg");
}

TEST(ModelDescription, ReadsPartsMatricesColoursAndTextures) { ExpectOnePartRead(); }

// The data folder's decimal points, read by an editor whose user has a
// desktop in a language that writes a decimal comma.
TEST(ModelDescription, ReadsTheSameInACommaLocale) {
  RTEST_IN_COMMA_LOCALE(locale);
  ExpectOnePartRead();
  // Matrix elements are stored in text order: [3] is the first row's last value, -2.25e1 = -22.5,
  // and [7] the second row's last, 0.125.
  const auto shifted = ParseModelDescription(
      "1\nTri\n1.5 0 0 -2.25e1\n0 1 0 0.125\n0 0 1 0\n0 0 0 1\n   #[1]\n0: 0.5, 0.25, 1\n(null)\n");
  ASSERT_TRUE(shifted);
  EXPECT_EQ((*shifted)[0].matrix[0], 1.5f);
  EXPECT_EQ((*shifted)[0].matrix[3], -22.5f);
  EXPECT_EQ((*shifted)[0].matrix[7], 0.125f);
}

TEST(ModelDescription, LineEndsAreStrippedWhateverTheirKind) {
  std::string crlf;
  // Every '\n' becomes "\r\n".
  for (const char* c = kOnePart; *c; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  const auto parts = ParseModelDescription(crlf);
  ASSERT_TRUE(parts);
  EXPECT_EQ((*parts)[0].name, "Tri");
  EXPECT_EQ((*parts)[0].meshes[1].texture, "wood/oak.jpg");

  // The last line without its line end keeps its last character.
  std::string open(kOnePart);
  // Drops the final '\n', so the texture name ends at the end of the text.
  open.pop_back();
  ASSERT_TRUE(ParseModelDescription(open));
  EXPECT_EQ((*ParseModelDescription(open))[0].meshes[1].texture, "wood/oak.jpg");

  // A name of 254 characters is whole; one more cannot have been written.
  std::string longName(kOnePart);
  longName.replace(longName.find("Tri"), 3, std::string(254, 'n'));
  ASSERT_TRUE(ParseModelDescription(longName));
  EXPECT_EQ((*ParseModelDescription(longName))[0].name.size(), 254u);
  // The text starts "1\n", so the first 'n' is the name's first character; the name grows to 255
  // and is refused.
  longName.insert(longName.find('n'), "n");
  EXPECT_FALSE(ParseModelDescription(longName));
}

TEST(ModelDescription, EveryShortReadAndImpossibleCountIsRefused) {
  const std::string text(kOnePart);
  // Cut at every line end: each leaves a read without its value.
  for (std::size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1))
    EXPECT_FALSE(ParseModelDescription(text.substr(0, at + 1))) << "cut after " << at;
  struct Case {
    const char* what;
    std::string text;
  };
  // Only the first occurrence is replaced; anchoring on "1\nTri" hits the part count and no other
  // 1.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Beside short counts, names and textures that leave the data folders are refused, whether by
  // "../" or by a path from the root.
  const Case cases[] = {
      {"negative part count", with("1\nTri", "-1\nTri")},
      {"part count beyond the text", with("1\nTri", "2000000000\nTri")},
      {"part count overflowing", with("1\nTri", "99999999999\nTri")},
      {"matrix value missing", with("0.000000 0.000000 0.000000 1.000000", "0.000000 0.000000 x 1.000000")},
      {"matrix value not finite", with("1.000000 0.000000 0.000000 0.000000", "nan 0 0 0")},
      {"mesh count mark missing", with("   #[2]", "   [2]")},
      {"negative mesh count", with("#[2]", "#[-2]")},
      {"mesh count beyond the text", with("#[2]", "#[100000]")},
      {"colour without commas", with("0: 0.500000, 0.250000", "0: 0.500000 0.250000")},
      {"name climbing out of the model folders", with("Tri\n", "../../Tri\n")},
      {"texture from the root", with("wood/oak.jpg", "/etc/passwd")},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseModelDescription(c.text)) << c.what;
}

TEST(ModelSize, ZeroOrUnreadableSizesFallBackTo120By64) {
  struct Case {
    const char* text;
    int height, width;
  };
  // The first number is the height and the second the width; any zero, negative or unreadable
  // value gives 120 x 64, and later lines are ignored.
  const Case cases[] = {
      {"210 x 90\nframe.jpg", 210, 90}, {"0 x 0", 120, 64},   {"210 x 0", 120, 64}, {"-5 x 90", 120, 64},
      {"tall", 120, 64},               {"210 by 90", 120, 64}, {"", 120, 64},
  };
  for (const Case& c : cases) {
    const ModelSize s = ParseModelSize(c.text);
    EXPECT_EQ(s.heightCm, c.height) << c.text;
    EXPECT_EQ(s.widthCm, c.width) << c.text;
  }
  // A size file that cannot be read falls back the same way.
  EXPECT_EQ(ReadModelSize("/nonexistent/model.fur.txt").heightCm, 120);
}

// A program folder with one furniture model of one triangle at (1, 2, 3).
class ModelTable : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    // The trailing slash lets every path below be joined by plain concatenation.
    folder_ = dir_.path() + "/";
    WriteFile(folder_ + "data/3D/grp/t/Tri.grp", TriangleGroup());
  }
  void WriteModel(const std::string& libraryFolder, const std::string& text) {
    WriteFile(folder_ + "data/3D/fur/" + libraryFolder + ".fur", text);
  }
  // Texture notices are dropped, so notices_ only sees model problems.
  std::unique_ptr<uFur3DTable> NewTable() {
    auto t = std::make_unique<uFur3DTable>(folder_);
    t->SetNotice(notices_.Sink());
    t->GetTextureCache().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    return t;
  }
  rtest::TempFolder dir_;
  std::string folder_;
  Notices notices_;
};

TEST_F(ModelTable, FurnitureIsPlacedAtItsPositionAndTurn) {
  // The mesh count is cut to 1, leaving the part's colour mesh line to match the group's one mesh.
  WriteModel("Test/Cat/Item", std::string(kOnePart).replace(std::string(kOnePart).find("#[2]"), 4, "#[1]"));
  struct Case {
    int quarterTurns;
    Vec3 want;
  };
  // Triangle vertex 0 is (1, 2, 3) and the placement is (100, 50). No turn gives (101, 52, 3); one
  // quarter turn maps (1, 2) to (-2, 1), giving (98, 51, 3).
  for (const Case c : {Case{0, {101, 52, 3}}, Case{1, {98, 51, 3}}}) {
    auto table = NewTable();
    const std::vector<FurniturePlacement> items{{"Test/Cat/Item", 100, 50, c.quarterTurns, 0, false, false}};
    table->BuildForFurniture(items);
    ASSERT_EQ(table->GetItemCount(), 1);
    ASSERT_EQ(table->GetItemMeshes(0).size(), 1u);
    const Vec3 v = table->GetItemMeshes(0)[0]->GetVertices()[0];
    EXPECT_NEAR(v.x, c.want.x, 1e-4);
    EXPECT_NEAR(v.y, c.want.y, 1e-4);
    EXPECT_NEAR(v.z, c.want.z, 1e-4);
    ASSERT_EQ(table->GetFurnitureSet().size(), 1u);
    EXPECT_EQ(table->GetFurnitureSet()[0].libraryFolder, "Test/Cat/Item");
  }
  EXPECT_TRUE(notices_.names.empty());
}

TEST_F(ModelTable, PlainColourAndTexturedMeshesGetTheirRows) {
  // Two parts naming the same group and texture.
  std::string text = kOnePart;
  // The part count becomes 2, and the appended copy without its leading "1\n" is the second,
  // identical part.
  text.replace(0, 1, "2");
  text += std::string(kOnePart).substr(2);
  WriteModel("Test/Cat/Two", text);
  auto table = NewTable();
  table->BuildForFurniture({{"Test/Cat/Two", 0, 0, 0, 0, false, false}});
  ASSERT_EQ(table->GetItemCount(), 1);
  // Only one mesh per group: the second mesh line of each part has no mesh.
  const auto& meshes = table->GetItemMeshes(0);
  const auto& rows = table->GetItemTextures(0);
  ASSERT_EQ(meshes.size(), 2u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(meshes[0]->GetColor(), (Vec3{0.5f, 0.25f, 1}));
  EXPECT_TRUE(rows[0]->IsColorRow());
  EXPECT_NE(rows[0], rows[1]) << "plain-colour rows are never shared";
  EXPECT_EQ(table->GetRowCount(), 3) << "row 0 and one group per colour row";

  // Textured: white-tinted, one row group and one cache row for both parts.
  std::string textured = text;
  // Both 30-character runs, one per part, are swapped to put the texture on the first mesh line.
  // The replacement is also 30 characters and does not contain the pattern, so the loop ends after
  // the two parts.
  for (std::size_t at; (at = textured.find("(null)\n1: 1, 1, 1\nwood/oak.jpg")) != std::string::npos;)
    textured.replace(at, 30, "wood/oak.jpg\n1: 1, 1, 1\n(null)");
  WriteModel("Test/Cat/Tex", textured);
  auto second = NewTable();
  second->BuildForFurniture({{"Test/Cat/Tex", 0, 0, 0, 0, false, false}});
  const auto& texRows = second->GetItemTextures(0);
  ASSERT_EQ(texRows.size(), 2u);
  EXPECT_EQ(texRows[0], texRows[1]);
  // Both parts hold the one cache row, one reference each.
  EXPECT_EQ(texRows[0]->GetReferences(), 2);
  EXPECT_EQ(second->GetRowCount(), 2);
  EXPECT_EQ(second->GetRow(1).meshes.size(), 2u);
  // A textured mesh is white whatever colour its line gives.
  EXPECT_EQ(second->GetItemMeshes(0)[0]->GetColor(), (Vec3{1, 1, 1}));
}

TEST_F(ModelTable, MirroringInXAloneReversesTheWinding) {
  WriteModel("Test/Cat/Item", std::string(kOnePart).replace(std::string(kOnePart).find("#[2]"), 4, "#[1]"));
  auto table = NewTable();
  // The same model three times: plain, with the first flag set, and with both flags set.
  table->BuildForFurniture({{"Test/Cat/Item", 0, 0, 0, 0, false, false}, {"Test/Cat/Item", 0, 0, 0, 0, true, false},
                            {"Test/Cat/Item", 0, 0, 0, 0, true, true}});
  auto winding = [&](int item) {
    const uMesh3D& m = *table->GetItemMeshes(item)[0];
    const uFace3D& f = m.GetFaces()[0];
    const Vec3 &a = m.GetVertices()[f.v[0]], &b = m.GetVertices()[f.v[1]], &c = m.GetVertices()[f.v[2]];
    // The z of the cross product (b - a) x (c - a), positive when a, b, c run counter-clockwise in
    // x-y; the untransformed triangle gives 1 * 1 - 0 * 0 = 1.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
  };
  // The model's y is turned by the part matrix and again by the placement:
  // the plain one stays counter-clockwise seen from above.
  EXPECT_TRUE(winding(0));
  EXPECT_TRUE(winding(1)) << "mirrored geometry, front faces kept";
  EXPECT_TRUE(winding(2));
}

TEST_F(ModelTable, OpeningsAreScaledToTheirSizeAndShiftedByFlipRight) {
  WriteFile(folder_ + "data/3D/win/Windows/Plain.fur",
            std::string(kOnePart).replace(std::string(kOnePart).find("#[2]"), 4, "#[1]"));
  // "0 x 0" forces the 120 x 64 fallback size.
  WriteFile(folder_ + "data/3D/win/Windows/Plain.fur.txt", "0 x 0\n");
  uSetObjInWall openings;
  for (bool flip : {false, true}) {
    auto o = std::make_unique<uObjInWall>();
    o->SetKind(kWindowOneWing);
    o->SetStylePath(folder_ + "data/Windows/Textures/Windows/Plain.jpg");
    o->SetPosition(0, 0);
    o->SetAngle(0);
    o->SetHalfWidth(64 * 0.5f / 1.9112310465976332f);  // 64 cm wide: scale 1
    o->SetHeight(120);                                  // scale 1
    o->SetRaising(0);
    o->SetFlipRight(flip);
    openings.Add(std::move(o));
  }
  auto table = NewTable();
  table->BuildForOpenings(openings);
  ASSERT_EQ(table->GetItemCount(), 2);
  const float half = 32 * 0.523222978080121f;
  const Vec3 plain = table->GetItemMeshes(0)[0]->GetVertices()[0];
  const Vec3 flipped = table->GetItemMeshes(1)[0]->GetVertices()[0];
  // half is about 16.74, so the plain vertex is near -15.74 and the flipped one near 15.74, its
  // mirror in x.
  EXPECT_NEAR(plain.x, 1 - half, 1e-3) << "the zero size fell back to 120 x 64";
  EXPECT_NEAR(plain.z, 3, 1e-3);
  EXPECT_NEAR(flipped.x, -1 + half, 1e-3) << "mirrored in x and shifted to the other side";
  EXPECT_TRUE(notices_.names.empty());
}

TEST_F(ModelTable, BrokenDataTreeGivesOneNoticePerBadFileAndEmptyItems) {
  const std::string bad = std::string(ROOMSMITH_BAD_DATA_DIR) + "/";
  struct Case {
    const char* model;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"Missing mesh", {"NoSuchPart.grp"}},
      {"Truncated model", {"Truncated model.fur"}},
      {"Broken meshes", {"BrokenTruncated.grp", "BrokenNegative.grp", "BrokenIndex.grp"}},
      {"Not there", {"Not there.fur"}},
  };
  for (const Case& c : cases) {
    Notices notices;
    uFur3DTable table(bad);
    table.SetNotice(notices.Sink());
    table.GetTextureCache().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    table.LoadFurnitureModel(table.FurnitureModelPath(std::string("Broken/Items/") + c.model), nullptr, false, false);
    // A model that fails still takes its item slot, so item indices keep matching the plan.
    ASSERT_EQ(table.GetItemCount(), 1) << c.model << ": item i stays the plan's item i";
    EXPECT_TRUE(table.GetItemMeshes(0).empty()) << c.model;
    // Notices arrive one per bad file, in order; a model with three broken groups reports all
    // three rather than stopping at the first.
    EXPECT_EQ(notices.names, c.notices) << c.model;
  }
}

// A named pipe in the data folder, named like a mesh group or a model, is a
// notice like any unreadable file: the 3D view does not wait on it.
TEST_F(ModelTable, PipesNamedLikeModelsAreNoticesWithoutWaiting) {
  // A blocking open of a FIFO for reading waits until a writer opens it; the check below shows
  // whether the reader needed one.
  rtest::PipeWithoutWriter group("Pipe.grp");
  // An empty path means no pipe could be made.
  ASSERT_FALSE(group.path().empty());
  Notices notices;
  EXPECT_TRUE(ReadMeshGroup(group.path(), notices.Sink()).empty());
  EXPECT_EQ(notices.names, std::vector<std::string>{"Pipe.grp"});
  EXPECT_FALSE(group.WriterWasNeeded()) << "the mesh group reader waited on the pipe";

  rtest::PipeWithoutWriter model("Pipe.fur");
  ASSERT_FALSE(model.path().empty());
  auto table = NewTable();
  table->LoadFurnitureModel(model.path(), nullptr, false, false);
  EXPECT_TRUE(table->GetItemMeshes(0).empty());
  EXPECT_EQ(notices_.names, std::vector<std::string>{"Pipe.fur"});
  EXPECT_FALSE(model.WriterWasNeeded()) << "the model reader waited on the pipe";
}

// A model or mesh group file that is there but may not be read is said to
// be so, not missing; the one beside it that is really gone still is.
TEST_F(ModelTable, AFileWithoutReadPermissionIsNotCalledMissing) {
  // Root ignores mode bits, so the file would still be readable.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string group = folder_ + "data/3D/grp/t/Tri.grp";
  ASSERT_EQ(::chmod(group.c_str(), 0), 0);
  Notices notices;
  EXPECT_TRUE(ReadMeshGroup(group, notices.Sink()).empty());
  EXPECT_EQ(notices.names, std::vector<std::string>{"Tri.grp"});
  EXPECT_EQ(notices.problems, std::vector<ModelProblem>{ModelProblem::NoPermission});

  WriteModel("Test/Cat/Locked", kOnePart);
  const std::string model = folder_ + "data/3D/fur/Test/Cat/Locked.fur";
  ASSERT_EQ(::chmod(model.c_str(), 0), 0);
  auto table = NewTable();
  table->LoadFurnitureModel(model, nullptr, false, false);
  // A model folder never written gives Missing, so one table shows both kinds side by side.
  table->LoadFurnitureModel(table->FurnitureModelPath("Test/Cat/Gone"), nullptr, false, false);
  // Permissions come back before the checks, so the reload below can read the model and its group.
  ASSERT_EQ(::chmod(model.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(group.c_str(), 0644), 0);
  EXPECT_EQ(notices_.names, (std::vector<std::string>{"Locked.fur", "Gone.fur"}));
  EXPECT_EQ(notices_.problems, (std::vector<ModelProblem>{ModelProblem::NoPermission, ModelProblem::Missing}));
  // Readable again, the same model loads whole.
  auto again = NewTable();
  again->LoadFurnitureModel(model, nullptr, false, false);
  EXPECT_FALSE(again->GetItemMeshes(0).empty());
}

TEST_F(ModelTable, EveryModelOfTheDataFolderLoadsWhole) {
  const std::string program = std::string(ROOMSMITH_PROGRAM_DIR) + "/";
  int models = 0;
  for (const char* kind : {"fur", "win", "door"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(program + "data/3D/" + kind)) {
      if (e.path().extension() != ".fur") continue;
      Notices notices;
      uFur3DTable table(program);
      table.SetNotice(notices.Sink());
      // The placement is given as a translation so each model is also run through a non-identity
      // transform.
      Matrix4 place = MakeTranslation4(10, 20, 0);
      table.LoadFurnitureModel(e.path().string(), &place, false, false);
      EXPECT_TRUE(notices.names.empty()) << e.path();
      EXPECT_FALSE(table.GetItemMeshes(0).empty()) << e.path();
      for (const uMesh3D* m : table.GetItemMeshes(0))
        for (const uEdge3D& edge : m->GetEdges()) EXPECT_GE(edge.firstFace, 0);
      ++models;
    }
  // More than ten models must be found, so an empty or misplaced data folder cannot pass with
  // nothing checked.
  EXPECT_GT(models, 10);
}

}  // namespace
}  // namespace ryn::roomsmith
