// A road of the stitcher walked through its windows with large allocations
// refused, one in each step. What every road shares lives here: the walk of
// one plan in a process of its own, the user at the modal windows and the
// file dialogs, the report the walk writes, and the shards that count a
// road's allocations and then walk it once per plan. A road says what its
// steps are, which window shows at each, and what the user does there.
//
// A plan names, for every step, the allocation of at least kLargeBytes that
// is refused in the step's first attempt (0: none). The pictures the class
// library's bitmaps hold are counted with the program's own allocations:
// the toolkit allocates them, so they reach the count through the library's
// hook, not through the allocator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

class TForm;
class TOpenDialog;

namespace walk {

// The shots and their working copies, the panoramas, their views and the
// saves' buffers lie above this; the windows' own small things below it.
constexpr std::size_t kLargeBytes = 64 * 1024;

using Plan = std::vector<std::uint64_t>;

class Road {
 public:
  virtual ~Road() = default;
  // The road's name in RYN_ALLOC_WALK_ROAD and in the messages.
  virtual const char* Name() const = 0;
  // The steps in the order the road takes them.
  virtual std::vector<std::string> Steps() const = 0;
  // The first step taken from the crop window: from then on the panorama
  // is kept, and the walk may not go back before this step but through a
  // refused stitching run. -1 for a road that never reaches it.
  virtual int CropStep() const = 0;
  // A step that starts a stitching run: a run that runs out of memory gives
  // the pictures up and opens the resize window again, by design.
  virtual bool RunStep(int step) const = 0;
  // How many walks refuse something, shared out among how many entries, and
  // the seed of the sample where a step makes more allocations than that.
  virtual int Walks() const = 0;
  virtual int Shards() const = 0;
  virtual unsigned Seed() const = 0;
  // The actions after which a walk that has not finished counts as stuck.
  virtual int MostActions() const { return 80; }

  // Writes the road's pictures into folder, once per shard.
  virtual void WriteShots(const std::string& folder) const = 0;

  // ---- in the walk's process ----
  // The road's own answer to a modal window; false leaves it to the walk's.
  virtual bool Answer(TForm*) { return false; }
  // Answers an open dialog with the road's pictures from shots.
  virtual bool Open(TOpenDialog& dialog, const std::string& shots) = 0;
  // The step the user takes next, by the windows showing; -1 when none
  // of the road's windows shows.
  virtual int Next() = 0;
  // Takes the step: the clicks and keys of the user there.
  virtual void Take(int step) = 0;
  // The road has been walked to its end.
  virtual bool Finished() const = 0;
  // The file the save window's dialog is answered with in a step; empty
  // cancels the dialog.
  virtual String SaveFile(int /*step*/) const { return String(); }
};

// The roads, by name.
Road& RowRoad();
Road& CubeRoad();
Road* RoadNamed(const std::string& name);

// ---- what the roads may use while they walk ----

// The step being taken, and the folder the walk's files are saved in.
int CurrentStep();
const std::string& SaveFolder();
// The format taken from the save window's list as a user takes it, then
// Save; true when the save ended back in the crop window.
bool SaveInFormat(int format);
// The save window's stages and saves run to their end within the handler
// that starts them; false when the window stays busy.
bool SaveWindowIdle();
// Notes that the walk could not go on, with why.
void Stuck(const std::string& why);
// A modal window the walk had to close as the road does not expect it.
void Unexpected(TForm* form);

// One walk of the road in this process, as the shard that started it asks
// by its environment; writes the report.
void WalkHere(Road& road);
// A shard of the road's walks: the counting walk, then every plan j with
// j % shards == shard, each in a process of its own.
void WalkShard(Road& road, int shard);

}  // namespace walk
