/*
 * Forks and execs a program, with the argument array built before the fork; the child reports
 * failed setup as exit status 127.
 */
#include "support/child_process.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vaxel {

pid_t start_child(const std::vector<std::string>& argv, ChildOptions options) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: system calls only, up to exec.
    if (options.end_with_parent) prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A descriptor left at -1 is skipped, so the child inherits the parent's stream.
    if (options.stdin_fd >= 0 && dup2(options.stdin_fd, STDIN_FILENO) < 0) _exit(127);
    if (options.stdout_fd >= 0 && dup2(options.stdout_fd, STDOUT_FILENO) < 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace vaxel
