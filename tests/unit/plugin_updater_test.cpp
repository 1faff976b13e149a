// The updater plug-in end to end: the page's calls through the permission
// table, the stand-in's feed and packages signed by Debian's minisign with the
// build's update key, progress on the page's channel, and the installed file.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "build_settings.hpp"
#include "net/http_client.hpp"
#include "net/trust_anchors.hpp"
#include "plugin_test_support.hpp"
#include "shell/plugin_updater.hpp"
#include "standin/standin.hpp"

namespace vaxel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so it shows up as a failed comparison and not as an error here.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string base64(const std::string& bytes) {
    // The length macro counts the terminating zero as well, which is why the buffer can be
    // returned as a C string below.
    std::vector<char> out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return out.data();
}

// Runs a local release server beside a temporary directory that holds both the new program and the
// installed one. A test registers the plug-in, publishes with release(), then calls check and
// passes the rid it gets to download_and_install. Progress messages collect in messages through
// the channel sink.
class UpdaterPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start().has_value());
        // mkdtemp replaces the X's in place, so it needs a writable string and not the path
        // itself.
        std::string templ = (fs::temp_directory_path() / "vaxel-updater-XXXXXX").string();
        dir = mkdtemp(templ.data());
        // A release of a few hundred kilobytes arrives in many pieces.
        std::string release;
        // Stops at the first block that reaches the size: 28,445 numbered blocks, 700,015 bytes.
        // The numbers make the blocks differ, so lost or reordered pieces would change the
        // content.
        for (int i = 0; release.size() < 700'000; ++i) release += "new program, block " + std::to_string(i) + "\n";
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the server is asked to read it.
        std::ofstream(dir / "release.bin", std::ios::binary) << release;
        // This text doubles as the marker for an untouched program in the refusal tests.
        std::ofstream(dir / "vaxel", std::ios::binary) << "old program";

        settings.endpoints = {server.base_url() + "/latest.json"};
        // The whole public key file is encoded once more, the form in which the settings take the
        // key.
        settings.pubkey = base64(read_file(fs::path(VAXEL_TEST_CA_DIR) / "update.pub"));
        settings.current_version = "0.1.13";
        settings.install_target = dir / "vaxel";
        // The same root is given to the fixture's own requests, since both talk to the local
        // server over https.
        settings.extra_ca_pem = std::string(net::build_test_root_pem());
        // Messages can arrive while the test thread is waiting inside harness.call, so the list is
        // shared under the mutex.
        harness.app.set_channel_sink([this](std::uint32_t channel, const Json& message) {
            std::lock_guard lock(mutex);
            messages.emplace_back(channel, message);
        });
    }
    void TearDown() override {
        // The stand-in keeps its signed copy until the release is withdrawn.
        net::HttpRequest request;
        request.method = "DELETE";
        request.url = server.base_url() + "/standin/update/release";
        request.extra_root_pem = std::string(net::build_test_root_pem());
        (void)net::http_send(request);
        fs::remove_all(dir);
    }

    // Kept out of SetUp because one test first registers the plug-in in other harnesses with
    // altered settings.
    void add_plugin() { add_updater_plugin(harness.plugins, settings); }

    // Sends the path of release.bin, not its bytes; mode selects how the server signs or spoils
    // the package. An ASSERT that fails here leaves only this helper, and the calling test carries
    // on.
    void release(const std::string& version, const std::string& mode = "signed") {
        net::HttpRequest request;
        request.method = "POST";
        request.url = server.base_url() + "/standin/update/release";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = Json{{"version", version}, {"file", (dir / "release.bin").string()}, {"mode", mode}}.dump();
        request.extra_root_pem = std::string(net::build_test_root_pem());
        auto answer = net::http_send(request);
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->status, 200) << answer->body;
    }

    // Returns a copy, so callers can walk the messages without holding the lock.
    std::vector<std::pair<std::uint32_t, Json>> received() {
        std::lock_guard lock(mutex);
        return messages;
    }

    // Counts directory entries; the empty braces are the end iterator. SetUp leaves two,
    // release.bin and vaxel.
    std::size_t files_in_dir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    standin::Server server{standin::Server::Options{.seed_demo_data = false, .fast = true}};
    testing::PluginHarness harness;
    UpdaterSettings settings;
    fs::path dir;
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, Json>> messages;
};

TEST_F(UpdaterPlugin, a_signed_release_is_offered_downloaded_with_progress_and_installed) {
    add_plugin();
    release("0.2.0");
    const IpcAnswer checked = harness.call("plugin:updater|check", Json::object());
    ASSERT_TRUE(checked.ok) << checked.json;
    const Json offer = Json::parse(checked.json);
    EXPECT_EQ(offer["version"], "0.2.0");
    EXPECT_EQ(offer["currentVersion"], "0.1.13");
    // The rid is the handle that ties the later download to this offer.
    ASSERT_TRUE(offer["rid"].is_number_unsigned());

    const IpcAnswer installed =
        harness.call("plugin:updater|download_and_install", {{"rid", offer["rid"]}, {"onEvent", 77}});
    ASSERT_TRUE(installed.ok) << installed.json;
    EXPECT_EQ(installed.json, "null");

    const std::string expected = read_file(dir / "release.bin");
    EXPECT_EQ(read_file(dir / "vaxel"), expected);
    // SetUp wrote vaxel through std::ofstream, which does not ask for execute permission, so the
    // bit has to come from the installation.
    EXPECT_NE(fs::status(dir / "vaxel").permissions() & fs::perms::owner_exec, fs::perms::none);

    // Started with the length, pieces that add up to it, Finished last; all on the page's channel.
    const auto got = received();
    // Four is Started, two pieces and Finished, the least that shows progress in more than one
    // step.
    ASSERT_GE(got.size(), 4u);
    for (const auto& [channel, _] : got) EXPECT_EQ(channel, 77u);
    EXPECT_EQ(got.front().second, (Json{{"event", "Started"}, {"data", {{"contentLength", expected.size()}}}}));
    EXPECT_EQ(got.back().second, (Json{{"event", "Finished"}}));
    std::uint64_t sum = 0;
    // Skips the first and last messages: with four received, i takes 1 and 2. Writing i + 1 < size
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < got.size(); ++i) {
        ASSERT_EQ(got[i].second["event"], "Progress") << got[i].second;
        sum += got[i].second["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, expected.size());
    EXPECT_GT(got.size(), 3u) << "the download arrived in one piece; progress was not exercised";
}

TEST_F(UpdaterPlugin, tampered_foreign_and_truncated_releases_are_refused_and_the_program_is_untouched) {
    add_plugin();
    const struct {
        const char* mode;
        const char* error;
    } cases[] = {
        {"tampered", "does not match its content"},
        {"other-key", "signed with another key"},
        {"truncated", "broke off"},
    };
    const std::size_t before = files_in_dir();
    for (const auto& c : cases) {
        release("0.2.0", c.mode);
        {
            // Drops the messages of the previous case, so the test for Finished sees this download
            // alone. The block ends before the next call because the sink takes the same mutex.
            std::lock_guard lock(mutex);
            messages.clear();
        }
        const IpcAnswer checked = harness.call("plugin:updater|check", Json::object());
        // The offer itself succeeds in all three modes; the fault comes out only when the package
        // is downloaded.
        ASSERT_TRUE(checked.ok) << c.mode << ": " << checked.json;
        const IpcAnswer installed = harness.call("plugin:updater|download_and_install",
                                                 {{"rid", Json::parse(checked.json)["rid"]}, {"onEvent", 5}});
        ASSERT_FALSE(installed.ok) << c.mode;
        EXPECT_NE(installed.json.find(c.error), std::string::npos) << c.mode << ": " << installed.json;
        EXPECT_EQ(read_file(dir / "vaxel"), "old program") << c.mode;
        EXPECT_EQ(files_in_dir(), before) << c.mode << ": a partial download was left behind";
        // Here the transfer itself breaks, so the page must not be told that it finished.
        if (std::string(c.mode) == "truncated") {
            for (const auto& [_, m] : received()) EXPECT_NE(m["event"], "Finished") << "a broken download finished";
        }
    }
}

TEST_F(UpdaterPlugin, the_feed_offers_nothing_when_the_program_is_current_or_nothing_is_released) {
    add_plugin();
    // Nothing released: the feed answers 204.
    IpcAnswer answer = harness.call("plugin:updater|check", Json::object());
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "null");
    // The same version, an older one, and a pre-release of the same version. 0.1.2 would sort
    // after 0.1.13 as text, so it shows that the parts are compared as numbers; 0.1.13-rc.1 comes
    // before 0.1.13.
    for (const char* version : {"0.1.13", "0.1.2", "0.1.13-rc.1"}) {
        release(version);
        answer = harness.call("plugin:updater|check", Json::object());
        ASSERT_TRUE(answer.ok) << version << ": " << answer.json;
        EXPECT_EQ(answer.json, "null") << version;
    }
}

TEST_F(UpdaterPlugin, refusals_before_anything_is_downloaded) {
    const struct {
        const char* name;
        // A lambda without captures converts to this pointer, so each case can spoil one setting
        // of a good copy.
        void (*change)(UpdaterSettings&);
        const char* error;
    } cases[] = {
        {"no key in this build", [](UpdaterSettings& s) { s.pubkey.clear(); }, "no update-signature public key"},
        {"a key that is not one", [](UpdaterSettings& s) { s.pubkey = "bm90IGEga2V5"; }, "public key"},
        {"a feed over plain http", [](UpdaterSettings& s) { s.endpoints = {"http://127.0.0.1:1/latest.json"}; },
         "must use https"},
    };
    // With a newer release published, a refusal cannot be confused with the null of an empty feed.
    release("0.2.0");
    for (const auto& c : cases) {
        // A harness of its own for each case, so that every registration starts from an empty
        // registry.
        testing::PluginHarness h;
        UpdaterSettings s = settings;
        c.change(s);
        add_updater_plugin(h.plugins, s);
        const IpcAnswer answer = h.call("plugin:updater|check", Json::object());
        ASSERT_FALSE(answer.ok) << c.name;
        EXPECT_NE(answer.json.find(c.error), std::string::npos) << c.name << ": " << answer.json;
    }
    // An offer the page no longer holds.
    add_plugin();
    // No check has run on this harness, so no offer with this rid was handed out.
    const IpcAnswer stale = harness.call("plugin:updater|download_and_install", {{"rid", 999}, {"onEvent", 1}});
    ASSERT_FALSE(stale.ok);
    EXPECT_NE(stale.json.find("no longer available"), std::string::npos) << stale.json;
    EXPECT_EQ(read_file(dir / "vaxel"), "old program");
}

TEST(UpdateAddress, https_always_plain_http_only_to_loopback_when_allowed) {
    const struct {
        const char* url;
        // Matters for plain http alone: https passes with it off, and http to another host is
        // refused even with it on.
        bool allow_loopback_http;
        bool ok;
    } cases[] = {
        {"https://releases.vaxel.io/latest.json", false, true},
        {"https://127.0.0.1:48443/latest.json", false, true},
        {"http://releases.vaxel.io/latest.json", false, false},
        {"http://127.0.0.1:8080/latest.json", false, false},
        {"http://127.0.0.1:8080/latest.json", true, true},
        {"http://localhost/latest.json", true, true},
        {"http://releases.vaxel.io/latest.json", true, false},
        {"file:///etc/passwd", true, false},
        {"not a url", true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(check_update_url(c.url, c.allow_loopback_http).has_value(), c.ok) << c.url;
}

}  // namespace
}  // namespace vaxel
