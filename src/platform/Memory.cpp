#include "platform/Memory.h"

#include <cstdlib>  // brings in the C library's own macros (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vemo::platform {

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace vemo::platform
