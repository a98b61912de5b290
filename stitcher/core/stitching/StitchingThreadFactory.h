// Picking the worker for a project. It lives apart from the thread base
// because it must know every worker, and every worker derives from the base.
#pragma once

#include "core/stitching/StitchingThread.h"

namespace ryn::stitcher {

// The suspended worker that fits the project's kind; null for a kind or
// subkind no worker handles (the caller must not resume anything then).
StitchingThread* CreateStitchingThread(StitchingProject* project, int steps);

}  // namespace ryn::stitcher
