#pragma once
// Memory of a long-running show.

namespace vemo::platform {

// Caps the C library's allocation arenas at two (the main thread's and one shared by every other
// thread). libmpv starts a handful of threads for every file it opens; with the default of up to
// eight arenas per core each new thread can get an arena of its own, and the show's resident
// memory climbs by tens of megabytes over its first few dozen songs before it levels off. Call
// it first thing in main, before any thread starts.
void limitAllocatorArenas();

}  // namespace vemo::platform
