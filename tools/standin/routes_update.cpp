// The update feed and its packages.
//
//   GET /latest.json            the feed: 204 while nothing is released, else
//                               {"version","notes","pub_date","platforms":
//                                {"linux-x86_64":{"url","signature"}}} with the
//                               signature as base64 of the .minisig file
//   GET /releases/<name>        the released package
//
// Test control (loopback only, like the whole stand-in):
//   POST   /standin/update/release  {"version", "file", "notes"?, "pub_date"?, "mode"?}
//          copies `file`, signs the copy with the build's update key
//          (<test CA folder>/update.sec) using Debian's minisign, and releases it.
//          mode "signed" (default); "tampered": one byte of the served file
//          differs from what was signed; "other-key": signed with a fresh key;
//          "truncated": the answer announces the whole length and breaks off halfway.
//   DELETE /standin/update/release  nothing released any more.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "standin/routes.hpp"

namespace standin {
namespace {

namespace fs = std::filesystem;

const char* const kModes[] = {"signed", "tampered", "other-key", "truncated"};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string base64(const std::string& bytes) {
    static const char* const table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += table[(n >> s) & 63];
    }
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Runs a program with arguments, no shell, its output discarded; true when it
// exits with 0. posix_spawn, not fork: the server's other threads may hold the
// allocator's lock, which a forked child could then never take.
bool run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    const bool quiet = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                       posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
    pid_t pid = -1;
    const bool started = quiet && posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string text_member(const Json& body, const char* key, std::string fallback = {}) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void forget_release(State& state) {
    std::lock_guard lock(state.mutex);
    if (auto it = state.data.find("update"); it != state.data.end()) {
        std::error_code ignored;
        fs::remove_all(text_member(*it, "dir"), ignored);
        state.data.erase(it);
    }
}

// Copies and signs the package; answers the release record or an error text.
std::expected<Json, std::string> make_release(const Json& body, const std::string& base_url) {
    const std::string version = text_member(body, "version");
    const std::string file = text_member(body, "file");
    const std::string mode = text_member(body, "mode", "signed");
    if (version.empty() || file.empty()) return std::unexpected("version and file are required");
    if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
        return std::unexpected("unknown mode " + mode);
    std::string templ = (fs::temp_directory_path() / "vaxel-standin-release-XXXXXX").string();
    if (!mkdtemp(templ.data())) return std::unexpected("cannot make a release folder");
    const fs::path dir = templ;
    const fs::path package = dir / "package";
    std::error_code ec;
    fs::copy_file(file, package, ec);
    if (ec) return std::unexpected("cannot copy " + file + ": " + ec.message());

    fs::path secret = fs::path(VAXEL_TEST_CA_DIR) / "update.sec";
    if (mode == "other-key") {
        secret = dir / "other.sec";
        if (!run({"minisign", "-G", "-W", "-p", (dir / "other.pub").string(), "-s", secret.string()}))
            return std::unexpected("minisign could not make a key");
    }
    const fs::path sig = dir / "package.minisig";
    if (!run({"minisign", "-S", "-s", secret.string(), "-m", package.string(), "-x", sig.string()}))
        return std::unexpected("minisign could not sign the package");
    if (mode == "tampered") {
        std::fstream f(package, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(fs::file_size(package));
        f.seekg(size / 2);
        char c = 0;
        f.get(c);
        f.seekp(size / 2);
        f.put(static_cast<char>(c ^ 0x5a));
    }
    const std::string name = "vaxel-" + version;
    return Json{{"version", version},
                {"notes", text_member(body, "notes", "Bug fixes and improvements.")},
                {"pub_date", text_member(body, "pub_date", "2026-01-05T06:00:00Z")},
                {"name", name},
                {"url", base_url + "/releases/" + name},
                {"signature", base64(read_all(sig))},
                {"mode", mode},
                {"dir", dir.string()},
                {"package", package.string()}};
}

}  // namespace

void add_update_routes(Routes& routes, State& state) {
    routes.get("/latest.json", [&state](const httplib::Request&, httplib::Response& res, const Captures&) {
        std::lock_guard lock(state.mutex);
        auto it = state.data.find("update");
        if (it == state.data.end()) {
            res.status = 204;
            return;
        }
        const Json& r = *it;
        send_json(res, 200,
                  Json{{"version", r["version"]},
                       {"notes", r["notes"]},
                       {"pub_date", r["pub_date"]},
                       {"platforms", {{"linux-x86_64", {{"url", r["url"]}, {"signature", r["signature"]}}}}}});
    });

    routes.get("/releases/([^/]+)", [&state](const httplib::Request&, httplib::Response& res, const Captures& c) {
        std::string package, mode;
        {
            std::lock_guard lock(state.mutex);
            auto it = state.data.find("update");
            if (it == state.data.end() || (*it)["name"] != c[0]) {
                send_error(res, 404, "not_found", "no such release");
                return;
            }
            package = (*it)["package"];
            mode = (*it)["mode"];
        }
        auto bytes = std::make_shared<std::string>(read_all(package));
        // "truncated" announces every byte and stops after half of them.
        const std::size_t stop_at = mode == "truncated" ? bytes->size() / 2 : bytes->size();
        res.set_content_provider(bytes->size(), "application/octet-stream",
                                 [bytes, stop_at](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     if (offset >= stop_at) return false;
                                     const std::size_t n = std::min({length, stop_at - offset, std::size_t{64 * 1024}});
                                     return sink.write(bytes->data() + offset, n);
                                 });
    });

    routes.post("/standin/update/release", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object()) return send_error(res, 400, "bad_request", "expected a JSON object");
        auto release = make_release(body, state.base_url);
        if (!release) return send_error(res, 400, "bad_request", release.error());
        forget_release(state);
        std::lock_guard lock(state.mutex);
        state.data["update"] = *release;
        send_json(res, 200, Json{{"url", (*release)["url"]}, {"version", (*release)["version"]}});
    });

    routes.del("/standin/update/release", [&state](const httplib::Request&, httplib::Response& res, const Captures&) {
        forget_release(state);
        res.status = 204;
    });
}

}  // namespace standin
