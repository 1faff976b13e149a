// vaxel-cmd: runs the program's commands without a window, for tests.
//
//   vaxel-cmd --api-base URL --identity-base URL [--token ACCESS_TOKEN]
//             [--ca-file PATH] [--save-dir DIR]
//
// Reads one call per line on standard input, {"cmd":"NAME","args":{...}}, and
// writes one line per outcome on standard output, in the order they happen:
// {"event":"NAME","payload":...} for each event, then {"reply":...} or
// {"error":"TEXT"} for the call. Calls run one after another; the program ends
// when its input ends and every call (and every task they started) is done.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "app/command_table.hpp"
#include "auth/auth_state.hpp"
#include "core/json.hpp"
#include "core/settings.hpp"
#include "net/build_service_settings.hpp"
#include "platform/clock.hpp"
#include "platform/save_dialog.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"
#include "support/headless_app.hpp"

namespace {

using vaxel::Json;

constexpr const char* kUsage =
    "usage: vaxel-cmd --api-base URL --identity-base URL [--token ACCESS_TOKEN] [--ca-file PATH] [--save-dir DIR]\n";

struct Options {
    std::string api_base;
    std::string identity_base;
    std::optional<std::string> token;
    std::optional<std::string> ca_file;
    std::optional<std::string> save_dir;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (flag == "--api-base") options.api_base = value;
        else if (flag == "--identity-base") options.identity_base = value;
        else if (flag == "--token") options.token = value;
        else if (flag == "--ca-file") options.ca_file = value;
        else if (flag == "--save-dir") options.save_dir = value;
        else return std::nullopt;
    }
    if (options.api_base.empty() || options.identity_base.empty()) return std::nullopt;
    return options;
}

std::string without_trailing_slash(std::string url) {
    while (url.ends_with('/')) url.pop_back();
    return url;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output lines come from the main thread and from task threads; each is written whole.
class Output {
public:
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    vaxel::ServiceSettings settings = vaxel::build_service_settings();
    settings.api_base = without_trailing_slash(options->api_base);
    settings.identity_base = without_trailing_slash(options->identity_base);
    // Test builds already trust their own test root; --ca-file adds one more.
    if (options->ca_file) {
        auto pem = read_file(*options->ca_file);
        if (!pem) {
            std::fprintf(stderr, "vaxel-cmd: cannot read %s\n", options->ca_file->c_str());
            return 2;
        }
        if (!settings.extra_ca_pem.empty() && !settings.extra_ca_pem.ends_with('\n')) settings.extra_ca_pem += '\n';
        settings.extra_ca_pem += *pem;
    }

    auto platform = vaxel::HeadlessApp::default_platform();
    if (options->save_dir) {
        platform.save_dialog =
            std::make_shared<vaxel::DirectorySaveDialog>(std::filesystem::path(*options->save_dir));
    }

    Output out;
    vaxel::HeadlessApp app(std::move(settings), std::move(platform), [&out](std::string_view name, const Json& payload) {
        out.line(fmt::format(R"({{"event":{},"payload":{}}})", vaxel::compact(Json(std::string(name))),
                             vaxel::compact(payload)));
    });

    app.set_record_sink([&out](std::string_view name, const std::string& payload_json) {
        out.line(fmt::format(R"({{"event":{},"payload":{}}})", vaxel::compact(Json(std::string(name))), payload_json));
    });

    if (options->token) {
        auto& slot = app.auth_state().tokens;
        std::lock_guard lock(slot.mutex);
        const auto now = app.platform().clock->now_unix_seconds();
        slot.value = vaxel::StoredTokens{*options->token, std::nullopt, static_cast<std::uint64_t>(now + 3600)};
    }

    vaxel::PluginRegistry plugins;
    vaxel::EventHub events;
    vaxel::ShellServices shell{app, plugins, events, vaxel::program_dispatcher()};

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json input = Json::parse(line, nullptr, false);
        if (input.is_discarded() || !input.is_object() || !input.contains("cmd") || !input["cmd"].is_string()) {
            out.line(fmt::format(R"({{"error":{}}})",
                                 vaxel::compact(Json(R"(expected one call per line: {"cmd":"NAME","args":{...}})"))));
            continue;
        }

        std::promise<vaxel::IpcAnswer> answered;
        auto answer = answered.get_future();
        vaxel::IpcCall call;
        call.name = input["cmd"].get<std::string>();
        call.args = input.contains("args") ? input["args"] : Json::object();
        call.local_origin = true;
        call.window_label = "main";
        call.webview_label = "main";
        call.respond = [&answered](vaxel::IpcAnswer a) { answered.set_value(std::move(a)); };
        vaxel::route_ipc_call(shell, std::move(call));

        // The answer's text is already compact JSON (a record keeps its order).
        auto a = answer.get();
        out.line(fmt::format(R"({{"{}":{}}})", a.ok ? "reply" : "error", a.json));
    }

    // Tasks a call started without waiting for them (a sign-in completion) may
    // still send events; let them finish.
    app.wait_idle();
    return 0;
}
