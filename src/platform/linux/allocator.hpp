#pragma once
// How the C library's allocator serves the process, set once at start.

namespace vaxel::platform {

// Commands run on worker threads and pass service replies of many megabytes.
// glibc gives each such thread an arena of its own and hands a large freed
// buffer's pages back to the system at once, so every reply faults all its
// pages in again (several times the cost of receiving it). Two arenas, the
// main thread's and one the workers share, keep those pages between replies
// within glibc's own trimming limits, and hold less memory idle than one arena
// per thread. Call before any thread starts.
void tune_allocator();

}  // namespace vaxel::platform
