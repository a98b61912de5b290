// The 3D models of the data folder: binary mesh group files (".grp"), text
// model descriptions (".fur") that place the groups' meshes with a colour or
// a texture each, and the size files of door and window models.
//
// Both readers take outside files: every count is checked against the bytes
// that are left and every index against its array before anything is
// allocated, and a file that fails any check is treated as a missing one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoration/TextureCache.h"
#include "scene/Mesh3D.h"

namespace ryn::roomsmith {

class uSetObjInWall;

// Why a model or mesh group file gave nothing: not there, there but not to
// be read by this user, or anything else (a pipe, a broken file).
enum class ModelProblem { Missing, NoPermission, Unreadable };

// What the window layer shows for a model or mesh group file that cannot be
// read: the file's name without folders, and why.
using ModelNotice = std::function<void(const std::string& fileName, ModelProblem problem)>;
// The notice tables use when they were given none of their own.
void SetDefaultModelNotice(ModelNotice notice);

using MeshList = std::vector<std::unique_ptr<uMesh3D>>;

// The meshes of a mesh group file's bytes; nothing when a count runs past
// the bytes left or an index past its array.
std::optional<MeshList> ParseMeshGroup(const std::uint8_t* data, std::size_t size);
// The file's bytes for a list of meshes, as ParseMeshGroup reads them.
std::vector<std::uint8_t> MeshGroupBytes(const std::vector<const uMesh3D*>& meshes);
// The meshes of a group file; a file that cannot be read or is broken gives
// one notice naming it and an empty list.
MeshList ReadMeshGroup(const std::string& path, const ModelNotice& notice);

struct ModelMeshLine {
  Vec3 colour;
  std::string texture;  // empty for "(null)": drawn in its colour
};
struct ModelPartLines {
  std::string name;
  Matrix4 matrix{};
  std::vector<ModelMeshLine> meshes;
};
// A model description's text; nothing when a read fails, a count is
// impossible or a name would leave the model folders.
std::optional<std::vector<ModelPartLines>> ParseModelDescription(std::string_view text);

// Height and width in cm of a door or window model from its size file
// ("%d x %d"); 120 x 64 when the file is missing, unreadable or not positive.
struct ModelSize {
  int heightCm = 120, widthCm = 64;
};
ModelSize ParseModelSize(std::string_view text);
ModelSize ReadModelSize(const std::string& path);

// The texture a door or window model's size file names on its second line (at
// most 79 characters, line end dropped); empty when there is none or it would
// leave the texture folder.
std::string ParseOpeningTextureName(std::string_view text);
std::string ReadOpeningTextureName(const std::string& path);

// Replaces the rotation of a part matrix by the one its Euler angles give
// (the modeller's files keep a rotation that is not always orthonormal).
void NormalizePartRotation(Matrix4& m);

// A furniture item as the model table needs it: its library folder
// ("category/sub-category/item"), position, turn and mirrors.
struct FurniturePlacement {
  std::string libraryFolder;
  float x = 0, y = 0;
  int quarterTurns = 0;
  float fineAngle = 0;
  bool mirrorX = false, mirrorY = false;
};

struct uFur3DTableRow {
  std::vector<std::unique_ptr<uMesh3D>> meshes;
  uTexLibRow* texture = nullptr;
};

class uFur3DTable {
 public:
  // programFolder ends with '/'.
  explicit uFur3DTable(std::string programFolder);
  ~uFur3DTable();
  uFur3DTable(const uFur3DTable&) = delete;
  uFur3DTable& operator=(const uFur3DTable&) = delete;

  void SetNotice(ModelNotice notice) { notice_ = std::move(notice); }

  // One model per item, in order, so that item i is the plan's item i.
  void BuildForFurniture(const std::vector<FurniturePlacement>& items);
  void BuildForOpenings(const uSetObjInWall& openings);
  void LoadFurnitureModel(const std::string& path, const Matrix4* placement, bool mirrorX, bool mirrorY);
  void LoadOpeningModel(const std::string& path, const Matrix4* placement, bool mirrorX);

  int RowForTexture(uTexLibRow* row);
  void AddMeshToRow(int index, std::unique_ptr<uMesh3D> mesh);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  const uFur3DTableRow& GetRow(int i) const { return *rows_[static_cast<std::size_t>(i)]; }

  int GetItemCount() const { return static_cast<int>(itemMeshes_.size()); }
  const std::vector<uMesh3D*>& GetItemMeshes(int i) const { return itemMeshes_[static_cast<std::size_t>(i)]; }
  const std::vector<uTexLibRow*>& GetItemTextures(int i) const { return itemTextures_[static_cast<std::size_t>(i)]; }
  uTexLib& GetTextureCache() { return cache_; }
  // The items the furniture models were built for (a copy: the scene's
  // lists outlive whatever the caller built them from).
  const std::vector<FurniturePlacement>& GetFurnitureSet() const { return furniture_; }
  void UploadTextures() { cache_.UploadAll(); }

  // "<folder>data/3D/fur/<library folder>.fur"
  std::string FurnitureModelPath(const std::string& libraryFolder) const;
  // The door or window model named by the opening's style picture.
  std::string OpeningModelPath(const std::string& stylePath, bool window) const;

 private:
  void LoadModel(const std::string& path, const Matrix4* placement, bool mirrorX, bool mirrorY, bool opening);
  void Notify(const std::string& path, ModelProblem problem) const;

  // Declared first: it outlives the rows that point into it.
  uTexLib cache_;
  std::string folder_;
  std::vector<FurniturePlacement> furniture_;
  std::vector<std::unique_ptr<uFur3DTableRow>> rows_;
  std::vector<std::vector<uMesh3D*>> itemMeshes_;
  std::vector<std::vector<uTexLibRow*>> itemTextures_;
  ModelNotice notice_;
};

// The file name of a path (the text after its last '/').
std::string FileNameOf(const std::string& path);

}  // namespace ryn::roomsmith
