// The notification plug-in's page commands: permission answers, the message
// handed to the desktop, and a missing notification service as an error.
#include <gtest/gtest.h>

#include "plugin_test_support.hpp"
#include "shell/plugin_notification.hpp"

namespace vaxel {
namespace {

// Notes the message before returning outcome, so a notification that is told to fail still counts
// in shown.
class FakeNotifier final : public platform::Notifier {
public:
    Result<void> notify(std::string_view title, std::string_view body) override {
        std::lock_guard lock(mutex);
        // The views are copied into strings here, because the text they point to need not outlive
        // the call.
        shown.emplace_back(title, body);
        return outcome;
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> shown;
    // Default construction means success; a test assigns fail(...) to get the other path.
    Result<void> outcome;
};

class NotificationPlugin : public ::testing::Test {
protected:
    void SetUp() override { add_notification_plugin(harness.plugins, notifier); }
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    testing::PluginHarness harness;
};

TEST_F(NotificationPlugin, permission_is_granted_and_a_notification_carries_title_and_body) {
    EXPECT_EQ(harness.call("plugin:notification|is_permission_granted", Json::object()).json, "true");
    // Answers are JSON text, so the word carries its quotes while the boolean above is bare.
    EXPECT_EQ(harness.call("plugin:notification|request_permission", Json::object()).json, R"("granted")");
    const IpcAnswer shown = harness.call(
        "plugin:notification|notify",
        {{"options", {{"title", "Vaxel update available"}, {"body", "Version 1.2.0 is ready to install."}}}});
    ASSERT_TRUE(shown.ok) << shown.json;
    ASSERT_EQ(notifier->shown.size(), 1u);
    EXPECT_EQ(notifier->shown[0], (std::pair<std::string, std::string>{"Vaxel update available",
                                                                      "Version 1.2.0 is ready to install."}));
}

TEST_F(NotificationPlugin, a_missing_service_and_a_malformed_message_are_error_answers) {
    notifier->outcome = fail("The name org.freedesktop.Notifications was not provided by any .service files");
    // There is no body here, yet the message reaches the notifier, as the count at the end shows:
    // only the title is required.
    const IpcAnswer failed = harness.call("plugin:notification|notify", {{"options", {{"title", "t"}}}});
    ASSERT_FALSE(failed.ok);
    EXPECT_NE(failed.json.find("org.freedesktop.Notifications"), std::string::npos);
    // In turn: no options at all, a missing title, a title that is a number, and a body that is a
    // number.
    for (const Json& args : {Json::object(), Json{{"options", {{"body", "no title"}}}},
                             Json{{"options", {{"title", 3}}}}, Json{{"options", {{"title", "t"}, {"body", 1}}}}}) {
        const IpcAnswer answer = harness.call("plugin:notification|notify", args);
        EXPECT_FALSE(answer.ok) << args;
    }
    // Just the failed call from the start of the test is on record, so the malformed ones were
    // refused before the notifier was asked.
    EXPECT_EQ(notifier->shown.size(), 1u);
}

}  // namespace
}  // namespace vaxel
