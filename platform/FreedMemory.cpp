#include "FreedMemory.h"

#include <cstdlib>  // which tells whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sigil {

#if defined(__GLIBC__)
// glibc serves a block this large or larger with a mapping of its own, which it unmaps when
// the block is freed; it keeps up to the trim threshold free at the top of its heap. Left to
// itself it raises the first to the size of the largest block freed so far, up to 32 MB, so a
// long run keeps ever more of its pictures' memory.
void KeepFreedBlocks() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // glibc's most
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // One heap for every thread: with a heap a decoding thread, each would keep the blocks of
    // the largest picture it read, four times over (85 MB instead of 36 MB for thirty pictures
    // at the size limit); the decodes' few large blocks cost no time in waiting for it.
    mallopt(M_ARENA_MAX, 1);
}
void ReturnLargeBlocks() { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); }
#else
void KeepFreedBlocks() {}
void ReturnLargeBlocks() {}
#endif

}  // namespace sigil
