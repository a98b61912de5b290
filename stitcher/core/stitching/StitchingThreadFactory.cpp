/*
 * Picks the stitching worker for a project in two steps: it switches on the kind the project
 * reports, then uses dynamic_cast to check that the object really is the matching project class.
 * It returns a worker made with new, or null when no worker fits.
 */
#include "core/stitching/StitchingThreadFactory.h"

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/FEStitchingThreads.h"
#include "core/stitching/ORStitchingThreads.h"
#include "core/stitching/OSCubicStitchingThreads.h"
#include "core/stitching/ThreeFEStitchingThreads.h"

namespace ryn::stitcher {

// The factory keeps no pointer to what it creates, so the caller owns the returned worker. Each
// branch returns null when the reported kind and the object's actual class disagree, so a wrong
// GetKind can never produce a worker of the wrong type.
StitchingThread* CreateStitchingThread(StitchingProject* project, int steps) {
  if (!project) return nullptr;
  switch (project->GetKind()) {
    case ProjectKindOS:
      if (auto* annular = dynamic_cast<OSStitchingProject*>(project)) return new OSStitchingThread(annular, steps);
      return nullptr;
    case ProjectKindOR: {
      auto* row = dynamic_cast<ORStitchingProject*>(project);
      if (!row) return nullptr;
      // The subkind chooses the row worker. Any other subkind, or a class that does not match the
      // subkind it reports, falls through to null.
      if (row->GetSubkind() == ORSubkindSigma)
        if (auto* sigma = dynamic_cast<SigmaORStitchingProject*>(row)) return new SigmaORStitchingThread(sigma, steps);
      if (row->GetSubkind() == ORSubkindStandard)
        if (auto* standard = dynamic_cast<StandardORStitchingProject*>(row))
          return new StandardORStitchingThread(standard, steps);
      return nullptr;
    }
    case ProjectKindFE: {
      auto* fisheye = dynamic_cast<FEStitchingProject*>(project);
      if (!fisheye) return nullptr;
      // The shot count chooses the fisheye worker, and counts outside 1 to 3 give null. For three
      // shots, IsRaynox chooses which of the two three-shot workers is built.
      switch (fisheye->GetShotCount()) {
        case 1:
          if (auto* one = dynamic_cast<OneFEStitchingProject*>(fisheye)) return new OneFEStitchingThread(one, steps);
          return nullptr;
        case 2:
          if (auto* two = dynamic_cast<TwoFEStitchingProject*>(fisheye)) return new TwoFEStitchingThread(two, steps);
          return nullptr;
        case 3:
          if (auto* three = dynamic_cast<ThreeFEStitchingProject*>(fisheye))
            return three->IsRaynox() ? new RaynoxThreeFEStitchingThread(three, steps)
                                     : new ThreeFEStitchingThread(three, steps);
          return nullptr;
        default:
          return nullptr;
      }
    }
    case ProjectKindCubic:
      if (auto* cube = dynamic_cast<CubicStitchingProject*>(project)) return new CubicStitchingThread(cube, steps);
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace ryn::stitcher
