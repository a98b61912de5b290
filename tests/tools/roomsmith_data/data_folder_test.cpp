// The generated data folder read back by its formats' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "Generator.h"
#include "data_readers.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace rdtest;

namespace {

// Program folder fixed at build time; every path in these tests is built from it, and the
// generation tests compare its trees with a fresh run of the generator.
const std::string kRoot = ROOMSMITH_PROGRAM_DIR;
const std::string kData = kRoot + "/data";
// Turns a picture's pixel widths into plan units so they can be set against a model's vertex
// bounds; the tolerances in the picture test are multiples of it too, e.g. a 32-pixel box is
// 13.080574452003024 plan units.
constexpr double kPlanUnitsPerPixel = 13.080574452003024 / 32;
// Turns the centimetre sizes in a door or window ".fur.txt" into plan units; e.g. a width of 80
// gives about 41.86.
constexpr double kPlanUnitsPerCm = 0.523222978080121;

// Every regular file at any depth under folder whose full path ends with suffix, compared
// case-sensitively, so ".JPG" files are not listed. The iterator throws if folder is absent, which
// fails the calling test.
std::vector<std::string> Files(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().string().ends_with(suffix)) out.push_back(e.path().string());
  // Directory iteration order is unspecified, so the list is sorted to keep test order and failure
  // output the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
  // which it does not accept.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Item folders of the furniture library, relative to data/Furnitures, as the
// grid finds them: every "thumb.jpg" at any depth.
std::vector<std::string> FurnitureItems() {
  std::vector<std::string> items;
  const std::string base = kData + "/Furnitures/";
  for (const std::string& f : Files(base, ".jpg"))
    if (Lower(f).find("/thumb.jpg") != std::string::npos) items.push_back(f.substr(base.size(), f.size() - base.size() - 10));
  return items;
}

// Keeps the last three '/'-separated parts of a relative item folder, which name its model under
// data/3D/fur; e.g. "A/B/C/D" gives "B/C/D", while "Lighting/Floor lamps/Twin floor lamp" has no
// third slash and comes back whole.
std::string LastThreeFolders(const std::string& folder) {
  std::size_t pos = folder.size();
  // Each search starts one before the slash found last; when a search finds none, pos becomes npos
  // and the loop stops.
  for (int i = 0; i < 3 && pos != std::string::npos; ++i) pos = folder.rfind('/', pos - 1);
  return pos == std::string::npos ? folder : folder.substr(pos + 1);
}

// Half-open pixel bounds: left and top are inclusive, right and bottom exclusive.
struct Box {
  int left, top, right, bottom;
};

Box OpaqueBox(const Jpeg& alpha) {
  // Starts inverted (left at the width, right at 0), so a picture with no opaque pixel returns
  // left >= right, which the caller's ASSERT_LT catches.
  Box b{alpha.width, alpha.height, 0, 0};
  for (int y = 0; y < alpha.height; ++y)
    for (int x = 0; x < alpha.width; ++x)
      if (alpha.pixels[(static_cast<std::size_t>(y) * alpha.width + x) * 3] > 180) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        // The +1 makes right and bottom one past the last opaque pixel, so right - left is the box
        // width in pixels.
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// Vertex bounds of a model loaded as the editor loads it, without placement.
bool ModelBounds(const std::string& furPath, std::array<double, 3>& lo, std::array<double, 3>& hi, std::string& why) {
  const auto parts = ReadModelDescription(furPath);
  if (!parts) {
    why = "unreadable description " + furPath;
    return false;
  }
  // Starting extremes beyond any vertex value, so the first vertex sets both bounds.
  lo = {1e30, 1e30, 1e30};
  hi = {-1e30, -1e30, -1e30};
  // Stands for the item's own placement, which this measurement leaves out.
  float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // The part is taken by value, so NormalizePartRotation below changes only this copy, not the
  // parsed description.
  for (FurPart part : *parts) {
    // Mesh groups are kept in a folder named by the lower-case first letter of the part's name,
    // the rule the mesh-group test checks.
    const std::string grp = kData + "/3D/grp/" + static_cast<char>(std::tolower(part.name[0])) + "/" + part.name + ".grp";
    const auto meshes = ReadMeshGroup(ReadAll(grp));
    // The group may hold more meshes than the description lists; only the first part.meshes.size()
    // of them are measured.
    if (!meshes || meshes->size() < part.meshes.size()) {
      why = "bad mesh group " + grp;
      return false;
    }
    for (const FurMesh& m : part.meshes)
      if (m.texture != "(null)" && !Exists(kData + "/3D/textures/" + m.texture)) {
        why = "missing model texture " + m.texture;
        return false;
      }
    NormalizePartRotation(part.m);
    for (std::size_t j = 0; j < part.meshes.size(); ++j)
      for (const auto& v : (*meshes)[j].vertices) {
        // With the identity as placement the outer call only turns the sign of y again, since
        // TransformVertex negates its input's y; e.g. a part result (1, 2, 3) becomes (1, -2, 3).
        const auto p = TransformVertex(identity, TransformVertex(part.m, {v[0], v[1], v[2]}));
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      }
  }
  return true;
}

}  // namespace

TEST(RoomsmithDataFolder, EveryPathTheEditorNamesExists) {
  const char* paths[] = {
      "data/Floors/Textures/Wood-Parquet/Wood02.jpg",  "data/Floors/Textures/Garden-Out/Grass03.jpg",
      "data/Floors/Textures/Marble-Granite/Marble04.jpg", "data/Walls/Textures/Outer/Brick Wall01.jpg",
      "data/Walls/Textures/Outer/Concrete Wall01.jpg", "data/Windows/Textures/All/Window01A.jpg",
      "data/Doors/Textures/Inner/Inner01A.jpg",        "data/Floors/thumbs/Wood-Parquet/Wood02.jpg",
      "data/Walls/thumbs/Outer/Brick Wall01.jpg",      "data/Doors/thumbs/Inner/Inner01A.jpg",
      "data/Windows/thumbs/All/Window01A.jpg",         "data/Lightmaps/icono1.jpg",
      "data/Lightmaps/icono1A.jpg",                    "data/Lightmaps/vlightmap.jpg",
      "data/Lightmaps/vdarkmap.jpg",                   "data/3D/win/All/Window01A.fur",
      "data/3D/win/All/Window01A.fur.txt",             "data/3D/door/Inner/Inner01A.fur",
      "data/3D/door/Inner/Inner01A.fur.txt",           "fonts/arial1.glf",
      "tutorial.pdf",                                  "Samples",
      "Projects",
  };
  // std::filesystem::exists also accepts folders, as needed for "Samples" and "Projects".
  for (const char* p : paths) EXPECT_TRUE(fs::exists(kRoot + "/" + p)) << p;
}

TEST(RoomsmithDataFolder, EveryPictureIsAThreeComponentJpeg) {
  const auto files = Files(kData, ".jpg");
  // A lower bound keeps an empty or partly generated folder from passing with nothing checked.
  ASSERT_GT(files.size(), 200u);
  for (const std::string& f : files) {
    const Jpeg j = ReadJpeg(f);
    // warnings counts libjpeg's warning messages through OnMessage, so a picture that decodes with
    // recoverable damage fails as well.
    EXPECT_TRUE(j.ok && j.components == 3 && j.width > 0 && j.warnings == 0) << f;
  }
}

TEST(RoomsmithDataFolder, TextureThumbnailsLeadToTheirTexturesAndCategoriesHavePictures) {
  for (const char* library : {"Floors", "Walls", "Doors", "Windows"}) {
    const std::string thumbs = kData + "/" + library + "/thumbs";
    int categories = 0;
    std::size_t largest = 0;
    for (const auto& cat : fs::directory_iterator(thumbs)) {
      // Every entry of a thumbs folder must be a category folder; a stray file stops this
      // library's checks.
      ASSERT_TRUE(cat.is_directory());
      ++categories;
      // CThumb.jpg is the category's own picture and is skipped when counting items below.
      EXPECT_TRUE(Exists(cat.path().string() + "/CThumb.jpg")) << cat.path();
      std::size_t items = 0;
      for (const std::string& t : Files(cat.path().string(), ".jpg")) {
        if (Lower(fs::path(t).stem().string()) == "cthumb") continue;
        ++items;
        std::string texture = t;
        // The position is found in the lower-cased copy and applied to the original, so "thumbs"
        // in any case becomes "Textures"; e.g. data/Floors/thumbs/Wood-Parquet/Wood02.jpg gives
        // data/Floors/Textures/Wood-Parquet/Wood02.jpg.
        texture.replace(Lower(t).find("thumbs"), 6, "Textures");
        EXPECT_TRUE(Exists(texture)) << t;
        const Jpeg j = ReadJpeg(t);
        EXPECT_EQ(j.width, 106);
        EXPECT_EQ(j.height, 66);
      }
      // The fullest category of this library, checked against the page size below.
      largest = std::max(largest, items);
    }
    EXPECT_GE(categories, 1) << library;
    if (std::string(library) == "Floors" || std::string(library) == "Walls") {
      // More than a page of the default window (three thumbnails).
      EXPECT_GE(categories, 4) << library;
      EXPECT_GT(largest, 3u) << library;
    }
  }
}

TEST(RoomsmithFurnitureLibrary, HasNestedCategoriesWithEnoughItems) {
  const auto items = FurnitureItems();
  ASSERT_GE(items.size(), 40u);
  std::map<std::string, int> perSub;
  std::set<std::string> categories;
  bool deeper = false;
  for (const std::string& item : items) {
    // Slashes in the relative item folder: "Cat/Sub/Item" has 2, and a group folder between
    // sub-category and item raises it to 3 or more.
    const auto parts = std::count(item.begin(), item.end(), '/');
    ASSERT_GE(parts, 2) << item;
    deeper |= parts > 2;
    const std::string cat = item.substr(0, item.find('/'));
    // The search starts past the category's slash, so sub is the first two parts, e.g.
    // "Lighting/Floor lamps" for "Lighting/Floor lamps/Twin floor lamp".
    const std::string sub = item.substr(0, item.find('/', cat.size() + 1));
    categories.insert(cat);
    ++perSub[sub];
    // Both the category and the sub-category need their own picture.
    EXPECT_TRUE(Exists(kData + "/Furnitures/" + cat + "/CThumb.jpg")) << cat;
    EXPECT_TRUE(Exists(kData + "/Furnitures/" + sub + "/CThumb.jpg")) << sub;
  }
  EXPECT_GE(categories.size(), 6u);
  EXPECT_TRUE(deeper) << "no item below a group folder";
  // perSub cannot be empty here because at least 40 items were asserted, each adding a key; the
  // fullest sub-category must hold at least 7 items.
  EXPECT_GE(std::max_element(perSub.begin(), perSub.end(), [](auto& a, auto& b) { return a.second < b.second; })->second, 7);
}

TEST(RoomsmithFurnitureLibrary, PicturesAgreeWithEachOtherAndWithTheModel) {
  for (const std::string& item : FurnitureItems()) {
    SCOPED_TRACE(item);
    const std::string folder = kData + "/Furnitures/" + item + "/";
    // All three pictures of an item live in its folder beside thumb.jpg.
    const Jpeg rgb = ReadJpeg(folder + "rgb.jpg"), alpha = ReadJpeg(folder + "alpha.jpg"), thumb = ReadJpeg(folder + "thumb.jpg");
    ASSERT_TRUE(rgb.ok && alpha.ok && thumb.ok);
    EXPECT_EQ(rgb.width, alpha.width);
    EXPECT_EQ(rgb.height, alpha.height);
    EXPECT_EQ(thumb.width, 80);
    EXPECT_EQ(thumb.height, 80);
    // The box comes from the alpha picture alone; rgb is only required to match its size.
    const Box b = OpaqueBox(alpha);
    ASSERT_LT(b.left, b.right);
    ASSERT_LT(b.top, b.bottom);
    // The item is placed by the centre of its opaque box, the model by its
    // origin: the two must coincide.
    EXPECT_NEAR((b.left + b.right) / 2.0, alpha.width / 2.0, 1.5);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, alpha.height / 2.0, 1.5);

    std::array<double, 3> lo, hi;
    std::string why;
    // The item's last three folders name the model file; its failure text comes from ModelBounds.
    ASSERT_TRUE(ModelBounds(kData + "/3D/fur/" + LastThreeFolders(item) + ".fur", lo, hi, why)) << why;
    // Plan size of the picture's box and the model's footprint, in plan units.
    EXPECT_NEAR((b.right - b.left) * kPlanUnitsPerPixel, hi[0] - lo[0], 2.5 * kPlanUnitsPerPixel);
    EXPECT_NEAR((b.bottom - b.top) * kPlanUnitsPerPixel, hi[1] - lo[1], 2.5 * kPlanUnitsPerPixel);
    // lo + hi near zero means the model's footprint is centred on its origin in x and y, as the
    // picture is centred on its middle.
    EXPECT_NEAR(lo[0] + hi[0], 0.0, 2 * kPlanUnitsPerPixel);
    EXPECT_NEAR(lo[1] + hi[1], 0.0, 2 * kPlanUnitsPerPixel);
    // No vertex may lie below z = 0 by more than 1e-3.
    EXPECT_GE(lo[2], -1e-3);
  }
}

TEST(RoomsmithFurnitureLibrary, LampLinesReadBackAndStandOnTheItem) {
  int withOne = 0, withTwo = 0;
  for (const std::string& item : FurnitureItems()) {
    const std::string path = kData + "/Furnitures/" + item + "/data.txt";
    // Only items with a data.txt have lamps; the others are skipped.
    if (!Exists(path)) continue;
    SCOPED_TRACE(item);
    const auto bytes = ReadAll(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n') << "the last line would lose its last character";
    const auto lamps = ReadLampLines(path);
    // Each boolean adds 0 or 1, so the test ends up needing at least one item with exactly one
    // lamp and one with exactly two.
    withOne += lamps.size() == 1;
    withTwo += lamps.size() == 2;
    const Jpeg alpha = ReadJpeg(kData + "/Furnitures/" + item + "/alpha.jpg");
    for (const LampLine& l : lamps) {
      // 12 means every conversion of the lamp line's format succeeded, up to both map names.
      EXPECT_EQ(l.fields, 12);
      // The lamp's position is in pixels of the item's picture and must fall inside the alpha
      // picture.
      EXPECT_TRUE(l.x >= 0 && l.y >= 0 && l.x < alpha.width && l.y < alpha.height) << l.x << "," << l.y;
      EXPECT_GT(l.height, 0);
      EXPECT_GT(l.lightRadius, 0);
      EXPECT_GT(l.darkRadius, 0);
      EXPECT_TRUE(l.r >= 0 && l.r <= 255 && l.g >= 0 && l.g <= 255 && l.b >= 0 && l.b <= 255);
      // Map names are stored without their extension; ".jpg" is appended here.
      EXPECT_TRUE(Exists(kData + "/Lightmaps/" + std::string(l.lightMap) + ".jpg")) << l.lightMap;
      EXPECT_TRUE(Exists(kData + "/Lightmaps/" + std::string(l.darkMap) + ".jpg")) << l.darkMap;
    }
  }
  EXPECT_GE(withOne, 1);
  EXPECT_GE(withTwo, 1);
}

TEST(RoomsmithModels, MeshGroupsAreClosedMeshesWithConsistentEdges) {
  const auto files = Files(kData + "/3D/grp", ".grp");
  ASSERT_GT(files.size(), 40u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    // Kept in the folder of its name's lower-case first letter.
    const std::string name = fs::path(f).stem().string();
    // parent_path().filename() is the folder directly holding the file, compared with a one-letter
    // string.
    EXPECT_EQ(fs::path(f).parent_path().filename().string(), std::string(1, static_cast<char>(std::tolower(name[0]))));
    const auto meshes = ReadMeshGroup(ReadAll(f));
    ASSERT_TRUE(meshes.has_value());
    ASSERT_FALSE(meshes->empty());
    for (const MeshRecord& m : *meshes) {
      ASSERT_FALSE(m.faces.empty());
      for (std::size_t fi = 0; fi < m.faces.size(); ++fi) {
        const auto& face = m.faces[fi];
        // Each face lists its smallest vertex index first.
        EXPECT_TRUE(face[0] < face[1] && face[0] < face[2]) << "smallest vertex first";
        for (int k = 0; k < 3; ++k) {
          // face[3 + k] is the edge of side k; the reader allows -1 there, but every side of a
          // closed mesh must have an edge.
          ASSERT_GE(face[3 + k], 0);
          // Side k runs from vertex k to vertex (k + 1) % 3 and its edge stores the pair in
          // ascending order; e.g. face (2, 5, 7) has side 2 from 7 to 2, edge (2, 7).
          const auto& e = m.edges[face[3 + k]];
          const int a = face[k], b = face[(k + 1) % 3];
          EXPECT_EQ(e[0], std::min(a, b));
          EXPECT_EQ(e[1], std::max(a, b));
          // The edge's two face slots must name this face in one of them.
          EXPECT_TRUE(e[2] == static_cast<int>(fi) || e[3] == static_cast<int>(fi));
        }
        // face[9] is the face's normal index, which the reader has checked to be in range; its
        // squared length must be 1 within 1e-4.
        const auto& n = m.normals[face[9]];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-4);
      }
      // Shadow volumes need every edge between two faces.
      for (const auto& e : m.edges) EXPECT_NE(e[3], -1);
    }
  }
}

TEST(RoomsmithModels, DoorAndWindowModelsSpanTheSizeTheirFilesGive) {
  const std::string styles[][2] = {{"door", "Inner/Inner01A"}, {"door", "Inner/Inner02A"},
                                   {"win", "All/Window01A"},   {"win", "All/Window02A"}};
  for (const auto& s : styles) {
    SCOPED_TRACE(s[1]);
    // The texture is looked up under Doors or Windows by the model's kind folder.
    EXPECT_TRUE(Exists(kData + "/" + (s[0] == "door" ? "Doors" : "Windows") + "/Textures/" + s[1] + ".jpg"));
    const std::string fur = kData + "/3D/" + s[0] + "/" + s[1] + ".fur";
    std::FILE* f = std::fopen((fur + ".txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    int height = 0, width = 0;
    char texture[80] = {0};
    // The size line gives height before width, e.g. "200 x 80".
    ASSERT_EQ(std::fscanf(f, "%d x %d\n", &height, &width), 2);
    // The texture name is the second line, read by fgets up to 79 characters.
    ASSERT_NE(std::fgets(texture, sizeof texture, f), nullptr);
    std::fclose(f);
    // Kept as it was read, the name must still name the file.
    EXPECT_TRUE(Exists(kData + "/3D/textures/" + texture)) << texture;
    std::array<double, 3> lo, hi;
    std::string why;
    ASSERT_TRUE(ModelBounds(fur, lo, hi, why)) << why;
    // The model spans 0 to width in x and 0 to height in z, both in plan units, within 0.3 in x
    // and 0.01 in z; e.g. a width of 80 puts hi[0] near 41.86.
    EXPECT_NEAR(lo[0], 0, 0.3);
    EXPECT_NEAR(hi[0], width * kPlanUnitsPerCm, 0.3);
    EXPECT_NEAR(lo[2], 0, 0.01);
    EXPECT_NEAR(hi[2], height * kPlanUnitsPerCm, 0.01);
  }
}

namespace {

// Even-odd crossing test: a ray to the right of the point toggles the result at each edge it
// crosses, across all contours, so a hole inside an outer contour counts as outside.
bool InsideEvenOdd(const Symbol& s, float x, float y) {
  bool in = false;
  // Contours are consecutive vertex runs, each ending at an index from contourEnds.
  int start = 0;
  for (int end : s.contourEnds) {
    // j starts at the contour's last vertex, so the first edge tested is the one closing the
    // contour back to its first vertex.
    for (int i = start, j = end; i <= end; j = i++) {
      const auto& a = s.vertices[i];
      const auto& b = s.vertices[j];
      // The first condition requires the edge to straddle y, so b[1] - a[1] is never zero in the
      // division.
      if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    start = end + 1;
  }
  return in;
}

// True when the point is in any triangle: the three edge cross products share a sign, either
// winding, and a zero counts as inside.
bool InsideTriangles(const Symbol& s, float x, float y) {
  for (const auto& t : s.triangles) {
    const auto &a = s.vertices[t[0]], &b = s.vertices[t[1]], &c = s.vertices[t[2]];
    const float d1 = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    const float d2 = (c[0] - b[0]) * (y - b[1]) - (c[1] - b[1]) * (x - b[0]);
    const float d3 = (a[0] - c[0]) * (y - c[1]) - (a[1] - c[1]) * (x - c[0]);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

}  // namespace

TEST(RoomsmithFont, ReadsBackWithinTheFormatsLimitsAndFillsEachOutline) {
  const auto font = ReadVectorFont(ReadAll(kRoot + "/fonts/arial1.glf"));
  ASSERT_TRUE(font.has_value());
  std::set<int> codes;
  for (const Symbol& s : font->symbols) codes.insert(s.code);
  // Each of these characters must have a symbol in the font.
  for (char c : std::string("0123456789.,-cmftin")) EXPECT_TRUE(codes.count(static_cast<unsigned char>(c))) << c;
  for (const Symbol& s : font->symbols) {
    SCOPED_TRACE(std::string(1, static_cast<char>(s.code)));
    ASSERT_FALSE(s.contourEnds.empty());
    // The last contour must end at the last vertex, so every vertex belongs to some contour.
    EXPECT_EQ(s.contourEnds.back(), static_cast<int>(s.vertices.size()) - 1);
    // Bounds start outside the ±1.01 range every vertex must keep.
    float x0 = 10, x1 = -10, y0 = 10, y1 = -10;
    for (const auto& v : s.vertices) {
      x0 = std::min(x0, v[0]);
      x1 = std::max(x1, v[0]);
      y0 = std::min(y0, v[1]);
      y1 = std::max(y1, v[1]);
      EXPECT_TRUE(v[0] >= -1.01f && v[0] <= 1.01f && v[1] >= -1.01f && v[1] <= 1.01f);
    }
    // The triangles cover what the outlines enclose, no more and no less
    // (sampled; points on an edge may fall either way).
    int wrong = 0, samples = 0;
    for (int i = 0; i < 60; ++i)
      for (int j = 0; j < 60; ++j) {
        // A 60 by 60 grid over the symbol's bounds, each sample shifted by 0.37 and 0.61 of a cell
        // so it does not sit on the cell's corner.
        const float x = x0 + (x1 - x0) * (i + 0.37f) / 60, y = y0 + (y1 - y0) * (j + 0.61f) / 60;
        ++samples;
        wrong += InsideEvenOdd(s, x, y) != InsideTriangles(s, x, y);
      }
    // 3600 samples allow at most 18 disagreements between the outline test and the triangle test.
    EXPECT_LE(wrong, samples / 200);
  }
}

TEST(RoomsmithTutorial, IsAOnePagePdfWhoseCrossReferenceHolds) {
  const auto bytes = ReadAll(kRoot + "/tutorial.pdf");
  const std::string pdf(bytes.begin(), bytes.end());
  ASSERT_TRUE(pdf.starts_with("%PDF-1.4\n"));
  ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
  // The page tree's count entry must be 1.
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
  // The last "startxref" line points to the cross-reference table.
  const std::size_t sx = pdf.rfind("startxref\n");
  ASSERT_NE(sx, std::string::npos);
  // The offset starts 10 characters on, past "startxref\n"; std::stoul stops at the newline after
  // its digits.
  const std::size_t xref = std::stoul(pdf.substr(sx + 10));
  // The table starts with "xref\n" at that offset.
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  // Skips "xref\n" and the subsection's first object number "0 " to read the object count.
  const int count = std::stoi(pdf.substr(xref + 7));
  // Entry 0 is the free-list head, so objects are checked from 1.
  for (int i = 1; i < count; ++i) {
    // Entries follow the subsection line; each is 20 bytes, so entry i starts 20 * i bytes after
    // that line's end.
    const std::size_t entry = xref + 5 + pdf.substr(xref + 5).find('\n') + 1 + 20 * i;
    const std::size_t offset = std::stoul(pdf.substr(entry, 10));
    // Object i must begin at its listed offset with "i 0 obj".
    EXPECT_EQ(pdf.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
}

namespace {

// Every file below `a` has a twin with the same bytes below `b`, and back.
void ExpectSameTree(const std::string& a, const std::string& b) {
  // Relative names from both trees, so a file present on only one side is still compared.
  std::set<std::string> names;
  for (const std::string& root : {a, b})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) names.insert(e.path().string().substr(root.size()));
  // ReadAll of a missing file gives no bytes, so a missing twin shows as a difference when the
  // other file has content.
  for (const std::string& n : names) EXPECT_EQ(ReadAll(a + n), ReadAll(b + n)) << n;
}

}  // namespace

TEST(RoomsmithDataGeneration, TwoRunsGiveByteIdenticalTrees) {
  // A second run writes into a fresh temporary folder.
  rtest::TempFolder again;
  ryn::datagen::Options o;
  o.programFolder = again.path();
  o.sourceFont = ROOMSMITH_SOURCE_FONT;
  ryn::datagen::GenerateDataFolder(o);
  // Two generator runs must give the same bytes in each tree and in the tutorial.
  for (const char* tree : {"/data", "/fonts", "/Samples", "/Projects"}) ExpectSameTree(kRoot + tree, again.path() + tree);
  EXPECT_EQ(ReadAll(kRoot + "/tutorial.pdf"), ReadAll(again.path() + "/tutorial.pdf"));

  rtest::TempFolder bad;
  // The generator's bad-data set must also match, byte for byte, the checked-in copy.
  ryn::datagen::GenerateBadData(bad.path());
  ExpectSameTree(ROOMSMITH_BAD_DATA_DIR, bad.path());
}

TEST(RoomsmithDataGeneration, RemovesOnlyTreesItMadeItself) {
  rtest::TempFolder folder;
  fs::create_directories(folder / "data");
  // A file the generator did not make is placed in data before any run.
  std::ofstream(folder / "data/keep.txt") << "mine";
  ryn::datagen::Options o;
  o.programFolder = folder.path();
  o.sourceFont = ROOMSMITH_SOURCE_FONT;
  ryn::datagen::GenerateDataFolder(o);
  // The second run works over its own earlier output.
  ryn::datagen::GenerateDataFolder(o);
  // The foreign file survives both runs while generated files are still written beside it.
  EXPECT_TRUE(Exists(folder / "data/keep.txt"));
  EXPECT_TRUE(Exists(folder / "data/Lightmaps/icono1.jpg"));
  // A tree the tool made itself is started afresh, so no stale file stays.
  std::ofstream(folder / "fonts/stale.glf") << "old";
  ryn::datagen::GenerateDataFolder(o);
  EXPECT_FALSE(Exists(folder / "fonts/stale.glf"));
  EXPECT_TRUE(Exists(folder / "fonts/arial1.glf"));
}
