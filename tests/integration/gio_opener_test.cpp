// The opener hands a URL to the desktop's default handler as one argument.
// The private session (scripts/with-session) has its own XDG folders, where
// the test installs a fake browser that writes what it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/linux/gio_opener.hpp"
#include "platform/opener.hpp"

namespace vaxel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(GioOpener, hands_the_url_to_the_default_browser_as_one_argument) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(data_home && config_home) << "run inside scripts/with-session";
    const fs::path root = fs::path(data_home).parent_path() / "fake-browser";
    fs::create_directories(root);
    const fs::path log = root / "opened.txt";
    const fs::path script = root / "browser.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::create_directories(fs::path(data_home) / "applications");
    std::ofstream(fs::path(data_home) / "applications" / "vaxel-fake-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    fs::create_directories(config_home);
    std::ofstream(fs::path(config_home) / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=vaxel-fake-browser.desktop\n"
           "x-scheme-handler/http=vaxel-fake-browser.desktop\n";

    const std::string url = "https://127.0.0.1:9/sign-in?a=1&b=$(touch%20/tmp/vaxel-opened);'q'%22";
    GioOpener opener;
    ASSERT_TRUE(opener.open_url(url).has_value());

    // The launch returns at once; the handler runs afterwards.
    std::string opened;
    for (int i = 0; i < 200 && opened.empty(); ++i) {
        std::this_thread::sleep_for(25ms);
        opened = read_all(log);
    }
    EXPECT_EQ(opened, "1|" + url + "\n");
    EXPECT_FALSE(fs::exists("/tmp/vaxel-opened"));
}

}  // namespace
}  // namespace vaxel::platform
