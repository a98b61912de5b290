// What the image libraries include from their own folder and from below.
#include "edge_filter.h"
#include "large_pages.h"
#include "processors.h"
