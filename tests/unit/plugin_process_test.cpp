// Restart: the page's call reaches the restarter, and the real restart starts
// the given program afresh with the same arguments in place of the process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plugin_test_support.hpp"
#include "shell/plugin_process.hpp"

namespace vaxel {
namespace {

TEST(ProcessPlugin, restart_runs_the_restarter_and_reports_its_failure) {
    testing::PluginHarness harness;
    int calls = 0;
    add_process_plugin(harness.plugins, [&]() -> Result<void> {
        ++calls;
        return fail("cannot restart /opt/vaxel: No such file or directory");
    });
    const IpcAnswer answer = harness.call("plugin:process|restart", Json::object());
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find("cannot restart"), std::string::npos);
    // Exit stays withheld from the page.
    EXPECT_FALSE(harness.call("plugin:process|exit", Json::object()).ok);
}

TEST(ProcessPlugin, restart_replaces_the_process_with_the_program_and_its_arguments) {
    // A child restarts "into" a shell whose arguments make it exit with 7.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto failed = restart_process({"/bin/sh", {"sh", "-c", "exit 7"}});
        _exit(failed ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);

    auto failed = restart_process({"/nonexistent/vaxel", {"vaxel"}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find("/nonexistent/vaxel"), std::string::npos);
}

}  // namespace
}  // namespace vaxel
