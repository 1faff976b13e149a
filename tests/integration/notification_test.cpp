// System notifications on a private session bus: a clear error while no
// notification service runs, and each notification reaching a stand-in
// service that records every Notify call.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../unit/plugin_test_support.hpp"
#include "build_settings.hpp"
#include "platform/linux/notifier.hpp"
#include "shell/plugin_notification.hpp"
#include "support/child_process.hpp"

namespace vaxel {
namespace {

namespace fs = std::filesystem;

// The fake service as a child process, owning its bus name until destroyed.
class FakeNotificationServer {
public:
    // The log path and the markup mode go to the script as arguments. The constructor returns only
    // once the child has printed its first line or closed its output, so a test asks ready()
    // before it sends anything. When no pipe can be made, no child starts and ready() stays false.
    explicit FakeNotificationServer(fs::path log, bool markup = false) : log_(std::move(log)) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        const std::string script = std::string(VAXEL_SOURCE_DIR) + "/tests/integration/fake_notification_server.py";
        pid_ = start_child({"/usr/bin/python3", script, log_.string(), markup ? "markup" : "plain"}, {.stdout_fd = out[1]});
        // The child must hold the only write end. With this copy left open, a child that died
        // before printing would never give end of file, and the read below would wait forever.
        close(out[1]);
        // Wait for the name to be owned.
        FILE* from = fdopen(out[0], "r");
        char line[64] = {};
        // At end of file fgets gives null, so a script that exits early counts as not ready. The
        // newline is part of the comparison because fgets keeps it.
        ready_ = from && std::fgets(line, sizeof line, from) && std::string(line) == "ready\n";
        if (from) std::fclose(from);
    }
    ~FakeNotificationServer() {
        // The check matters: kill with -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // The wait returns only after the child has ended, so the restart test starts its
            // second server with the first one gone.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }

    // Reads the whole log again at each call, one JSON object per line. A log that does not exist
    // yet gives an empty list.
    std::vector<Json> notifications() const {
        std::vector<Json> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The process id keeps test programs that run side by side apart. Tests within one process share
// the path, so each removes the file before it starts a server.
fs::path temp_log() {
    return fs::temp_directory_path() / ("vaxel-notifications-" + std::to_string(getpid()) + ".jsonl");
}

// Runs first: the service is not there yet.
TEST(Notifications, without_a_notification_service_the_page_gets_a_clear_error) {
    // Stops here without a session bus address, since the failure would then have another cause
    // than the missing service.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside scripts/with-session";
    testing::PluginHarness harness;
    add_notification_plugin(harness.plugins, std::make_shared<platform::DesktopNotifier>("Vaxel"));
    const IpcAnswer answer =
        harness.call("plugin:notification|notify", {{"options", {{"title", "Vaxel update available"}}}});
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.json.find("notification failed"), std::string::npos) << answer.json;
    // The text must also name the bus name that nobody owns.
    EXPECT_NE(answer.json.find("org.freedesktop.Notifications"), std::string::npos) << answer.json;
}

TEST(Notifications, each_notification_reaches_the_desktop_service_with_title_body_and_program_name) {
    const fs::path log = temp_log();
    fs::remove(log);
    FakeNotificationServer server(log);
    ASSERT_TRUE(server.ready());

    testing::PluginHarness harness;
    add_notification_plugin(harness.plugins, std::make_shared<platform::DesktopNotifier>("Vaxel"));
    for (const char* version : {"1.2.0", "1.3.0"}) {
        const std::string body = std::string("Version ") + version + " is ready to install.";
        const IpcAnswer answer = harness.call("plugin:notification|notify",
                                              {{"options", {{"title", "Vaxel update available"}, {"body", body}}}});
        ASSERT_TRUE(answer.ok) << answer.json;
    }
    // Read without waiting: a call may answer only after the service has written its line.
    const auto seen = server.notifications();
    ASSERT_EQ(seen.size(), 2u);
    // Compares the whole object, so an additional or missing field fails too.
    EXPECT_EQ(seen[0], (Json{{"app_name", "Vaxel"},
                             {"summary", "Vaxel update available"},
                             {"body", "Version 1.2.0 is ready to install."}}));
    EXPECT_EQ(seen[1]["body"], "Version 1.3.0 is ready to install.");
    fs::remove(log);
}

IpcAnswer notify(testing::PluginHarness& harness, const std::string& title, const std::string& body) {
    return harness.call("plugin:notification|notify", {{"options", {{"title", title}, {"body", body}}}});
}

// One harness, and so one notifier, lives through both servers. The second call therefore has to
// reach a new process behind the same bus name.
TEST(Notifications, a_service_that_restarts_between_two_notifications_loses_neither) {
    const fs::path log = temp_log();
    fs::remove(log);
    testing::PluginHarness harness;
    add_notification_plugin(harness.plugins, std::make_shared<platform::DesktopNotifier>("Vaxel"));
    {
        FakeNotificationServer first(log);
        ASSERT_TRUE(first.ready());
        ASSERT_TRUE(notify(harness, "Research ready", "one").ok);
    }
    FakeNotificationServer second(log);
    ASSERT_TRUE(second.ready());
    const IpcAnswer answer = notify(harness, "Research ready", "two");
    ASSERT_TRUE(answer.ok) << answer.json;
    const auto seen = second.notifications();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1]["body"], "two");
    fs::remove(log);
}

TEST(Notifications, a_body_is_text_even_where_the_service_reads_markup) {
    const fs::path log = temp_log();
    fs::remove(log);
    FakeNotificationServer server(log, true);
    ASSERT_TRUE(server.ready());
    testing::PluginHarness harness;
    add_notification_plugin(harness.plugins, std::make_shared<platform::DesktopNotifier>("Vaxel"));
    ASSERT_TRUE(notify(harness, "Research ready", "<b>Co</b> & Sons").ok);
    const auto seen = server.notifications();
    ASSERT_EQ(seen.size(), 1u);
    // Each character is escaped once: "<b>" becomes "&lt;b&gt;", and the "&" of "&lt;" is not
    // turned into "&amp;" again.
    EXPECT_EQ(seen[0]["body"], "&lt;b&gt;Co&lt;/b&gt; &amp; Sons");
    EXPECT_EQ(seen[0]["summary"], "Research ready");
    fs::remove(log);
}

// Calls the escaping function directly, so this test needs neither a bus nor a service.
TEST(NotificationBody, markup_is_escaped_only_for_services_that_read_it) {
    EXPECT_EQ(platform::notification_body("a < b & c > d", false), "a < b & c > d");
    EXPECT_EQ(platform::notification_body("a < b & c > d", true), "a &lt; b &amp; c &gt; d");
    EXPECT_EQ(platform::notification_body("", true), "");
}

}  // namespace
}  // namespace vaxel
