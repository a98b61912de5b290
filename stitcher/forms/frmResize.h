// Offers to shrink the source pictures before stitching, recommending the
// preset whose longer side lies nearest to a target size.
#pragma once

#include <cstdint>
#include <limits>

#include "FormLook.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/StdCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
}

// The roads that hold different amounts of memory beside their pictures.
enum class TRoadKind { Row, Fisheyes, Cube, Annular };

// A road's pictures as the resize window counts them.
struct TLoadRoad {
  TRoadKind kind = TRoadKind::Row;
  int count = 1;
  // The working copies live on a memory file system, where each takes its
  // picture's size in memory beside the picture.
  bool copiesInMemory = false;
};

// The road a project of this kind takes with count pictures, its working
// copies where the loading window will write them.
TLoadRoad LoadRoadOf(const ryn::stitcher::StitchingProject& project, int count);

class TfrmResize : public TSkinnedFormRyn {
 public:
  static constexpr int kCustom = 4;

  explicit TfrmResize(TComponent* AOwner);

  // Shows the choice for the picture in fileName; true with the chosen size
  // on OK, false on Cancel or when the picture cannot be read (message 50001).
  // searched: the run will look for the pictures' parameters by itself (rows,
  // two and three fisheye shots), so a size above the recommended one is
  // said to put that search at risk. road: how many pictures of this size
  // will be loaded and what the road does with them, which together must fit
  // in the memory the program may still take.
  bool Execute(const String& fileName, int target, int& width, int& height, bool searched = false,
               const TLoadRoad& road = {});

  double CurrentFactor() const { return factor_; }
  // For a run without parameters: after OK on a size above the recommended
  // one for a run that searches by itself, the line that recommends the
  // smaller size; empty otherwise. Each Execute starts it afresh.
  String LargeSizeNote() const;

  void ComboBoxResizeChange(TObject* Sender);
  void EditWidthExit(TObject* Sender);
  void EditHeightExit(TObject* Sender);
  void EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonOkClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  TComboBox* ComboBoxResize = nullptr;
  TEdit* EditWidth = nullptr;
  TEdit* EditHeight = nullptr;
  TLabel* LabelSizeWarning = nullptr;
  TImageButtonRyn* ButtonOk = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildChoice();
  void BuildButtons();
  // A side typed into an edit: a whole number of at least one pixel sets the
  // factor (and "Custom" when it differs); then both edits follow the factor.
  // False, with the edit left as typed and the factor kept, when it holds no
  // number or asks for a size too large to load, which the user is told when
  // `tell`.
  bool ApplyTypedSide(TEdit* edit, double side, bool tell);
  void ShowFactor();

  // Says why the current size cannot be loaded; false when it can.
  bool RefuseCurrentSize();

  double width_ = 0.0;
  double height_ = 0.0;
  double factor_ = 1.0;
  int recommended_ = 0;
  bool searched_ = false;
  TLoadRoad road_;
  std::uint64_t memoryLeft_ = 0;  // what the program may still take, read as the window opens
  String chosenAbove_;  // the recommended size, when OK chose a larger one
};

extern TfrmResize* frmResize;

// The factors of the presets "100%", "75%", "50%" and "25%".
inline constexpr double kResizeFactors[4] = {1.0, 0.75, 0.5, 0.25};
// The preset (0 to 3) whose longer side, rounded, lies nearest to target; a
// tie goes to the smaller picture.
int RecommendedResizePreset(int width, int height, int target);
// side × factor rounded half up to a whole pixel, as every size here is.
int ScaledSide(double side, double factor);
// The longest side the edits hold: six digits.
inline constexpr int kLargestTypedSide = 999999;
// True for a size the pictures can be loaded at: each side from one pixel to
// what the edits hold, the whole within the picture cap of the readers.
bool ResizeLoadable(std::int64_t width, std::int64_t height);
// The most memory the whole road takes at once for its pictures at width x
// height, beyond what the program holds before the load: the load, the
// stitching run of its kind, the crop and the save window, each at its
// height, and the working copies where they live in memory.
std::uint64_t RoadBytes(const TLoadRoad& road, std::int64_t width, std::int64_t height);
// What every road needs beside what grows with its pictures: the windows'
// own pictures, the stitching's reduced copies, the thread stacks a run
// starts, and the page cache of the working copies and the saved files that
// a memory cgroup counts until it reclaims it. Under an address-space limit
// the allocator keeps two arenas (KeepTheAllocatorLeanUnderALimit), whose address
// space this room holds too, less than what it would take for the run's
// threads if the allocator gave each one its own.
inline constexpr std::uint64_t kRoomForTheRun = std::uint64_t{440} << 20;
// ResizeLoadable, and the road holds at width x height in a program that
// may still take memoryLeft bytes.
bool ResizeLoadable(std::int64_t width, std::int64_t height, const TLoadRoad& road, std::uint64_t memoryLeft);
// The largest size of a width x height picture's shape that the window can
// give and the road holds at; 0 x 0 when none does.
TSize LargestLoadableResize(int width, int height, const TLoadRoad& road = {},
                            std::uint64_t memoryLeft = std::numeric_limits<std::uint64_t>::max());
// What the window says of a size too large to load, naming the largest one.
String ResizeTooLargeText(std::int64_t width, std::int64_t height, TSize largest);
// What the window says of a size at which the road's pictures of a
// pictureWidth x pictureHeight shape cannot be taken: past the picture cap,
// or past the memory when that is what binds, naming the largest size that
// holds. Empty for a size that holds.
String ResizeRefusal(int pictureWidth, int pictureHeight, std::int64_t width, std::int64_t height,
                     const TLoadRoad& road, std::uint64_t memoryLeft);
// What the window says of a size whose factor lies above the recommended
// preset's, for a run that searches the pictures' parameters by itself;
// empty for any other size.
String ResizeWarning(int width, int height, int recommended, double factor);
