/*
 * Builds one furniture-library entry from its folder. The constructor takes the silhouette, colour
 * picture and thumbnail from the shared texture cache, and it turns each line of the folder's
 * data.txt into a lamp template. The destructor hands the three textures back. Placed items get
 * their lamps through CopyLampTemplates, whose copies keep the templates' order.
 */
#include "decoration/FurniLibRow.h"

#include "decoration/LampLines.h"

namespace ryn::roomsmith {

// Example: "/x/a/b/c/" has its last '/' at 8 and three earlier ones at 6, 4 and 2, giving "a/b/c";
// "a/b/c/" runs out of separators and gives an empty string.
std::string LastThreeFolders(const std::string& path) {
  std::size_t end = path.rfind('/');
  if (end == std::string::npos) return {};
  std::size_t start = end;
  for (int i = 0; i < 3; ++i) {
    // A '/' found at index 0 with walks still to go would make start - 1 wrap, so it counts as too
    // few separators.
    if (start == 0) return {};
    start = path.rfind('/', start - 1);
    if (start == std::string::npos) return {};
  }
  return path.substr(start + 1, end - start - 1);
}

uFurniLibRow::uFurniLibRow(uTexLib& cache, const std::string& folder, const std::string& programFolder)
    : cache_(cache), folder_(folder), libraryName_(LastThreeFolders(folder)) {
  const std::string alpha = folder + "alpha.jpg";
  silhouette_ = cache_.Acquire(alpha, alpha);
  colour_ = cache_.Acquire(folder + "rgb.jpg", alpha);
  thumbnail_ = cache_.Acquire(folder + "thumb.jpg");
  ReadLamps(programFolder);
}

uFurniLibRow::~uFurniLibRow() {
  // Templates go before the textures are released; a null row is skipped.
  templates_.clear();
  for (uTexLibRow* row : {thumbnail_, colour_, silhouette_})
    if (row) cache_.Release(row);
}

void uFurniLibRow::ReadLamps(const std::string& programFolder) {
  for (const LampLine& line : ParseLampFile(ReadLampFile(folder_ + "data.txt"))) {
    auto lamp = std::make_unique<ULight2D>();
    lamp->SetKind(kLampTemplate);
    // Fields a short line leaves out keep the lamp's defaults.
    if (line.fields >= 2) lamp->SetPosition2D(static_cast<float>(line.x), static_cast<float>(line.y));
    if (line.fields >= 3) lamp->SetPosition(lamp->GetX(), lamp->GetY(), line.heightCm);
    if (line.fields >= 4) lamp->SetIntensity(static_cast<float>(line.intensity));
    if (line.fields >= 5) lamp->SetLightRadiusCm(static_cast<float>(line.lightRadiusCm));
    if (line.fields >= 6) lamp->SetDarkStrength(static_cast<float>(line.darkStrength));
    if (line.fields >= 7) lamp->SetDarkRadiusCm(static_cast<float>(line.darkRadiusCm));
    // A line of 8 or 9 fields sets everything up to the dark radius but no colour, which needs all
    // three of red, green and blue.
    if (line.fields >= 10) lamp->SetColor(line.red / 255.0f, line.green / 255.0f, line.blue / 255.0f);
    if (line.fields >= 11) lamp->SetLightMapPath(programFolder + "data/Lightmaps/" + line.lightMap + ".jpg");
    if (line.fields >= 12) lamp->SetDarkMapPath(programFolder + "data/Lightmaps/" + line.darkMap + ".jpg");
    templates_.push_back(std::move(lamp));
  }
}

std::vector<std::unique_ptr<ULight2D>> uFurniLibRow::CopyLampTemplates() const {
  std::vector<std::unique_ptr<ULight2D>> copies;
  for (const auto& t : templates_) copies.push_back(ULight2D::CopyOfTemplate(*t));
  return copies;
}

}  // namespace ryn::roomsmith
