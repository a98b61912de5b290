// What the windows' steps take and what they say when the memory the program
// may take now is short for one: a message of the table that names the step,
// what it takes and what is left.
#pragma once

#include <cstdint>

#include "vcl/SysUtils.h"

// The memory message `message` with its amounts: what the step takes beyond
// what is held, rounded up to whole megabytes, and what the program can take
// now beside the margin it keeps, rounded down, so that a step refused never
// reads as fitting; $FORMAT$ becomes `format`.
String MemoryShortText(int message, const String& format, std::uint64_t needed);

// Whether the files a window parks its pictures in while another window runs
// stay in memory: the working folders lie on a memory file system. There a
// parked picture frees nothing.
bool ParkedPicturesStayInMemory();

// The immersive viewer showing a width x height picture: its own copy of the
// pixels, 4 bytes each, and the frames and rays of a window as large as the
// screen.
std::uint64_t ViewerBytes(int width, int height);
