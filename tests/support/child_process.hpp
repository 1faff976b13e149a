// Starting a program from a test process that already runs threads (a stand-in
// server, a listener). Between fork and exec the child may only make calls that
// take no lock: another thread may have held one at the fork (the allocator's,
// under AddressSanitizer), and the child would wait for it forever. Everything
// the child needs is therefore prepared before the fork.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vaxel {

struct ChildOptions {
    int stdin_fd = -1;   // becomes the child's standard input when set
    int stdout_fd = -1;  // becomes the child's standard output when set
    bool end_with_parent = false;  // SIGTERM when the test's thread that started it ends
};

// Runs argv[0] (a path) with argv; the child's pid, or -1 when fork failed.
// Descriptors the child should not keep must be close-on-exec (pipe2 with O_CLOEXEC).
pid_t start_child(const std::vector<std::string>& argv, ChildOptions options = {});

}  // namespace vaxel
