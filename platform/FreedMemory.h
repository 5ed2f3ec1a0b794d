// What the allocator does with large blocks once they are freed, set once at a program's start.
// Every loaded picture takes a block of up to 16 MB for its pixels, which is freed as soon as
// the picture is cut to its slot.
#pragma once

namespace sigil {

// For a short run that loads picture after picture (the tool): freed blocks are kept for the
// next picture, so that its pixels need no fresh pages from the system.
void KeepFreedBlocks();

// For a long run (the program): a block of a megabyte or more goes back to the system when it
// is freed, so that pictures loaded again and again do not leave the memory they took behind.
void ReturnLargeBlocks();

}  // namespace sigil
