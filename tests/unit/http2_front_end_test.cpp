// The service reached through a real HTTP/2 front end over TLS: nginx, started
// here in the foreground with a private prefix and the build's test
// certificate, proxying to the stand-in without buffering. HTTP/2 marks the end
// of each answer itself, so an answer without a length must read as whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/commands.hpp"
#include "api/request.hpp"
#include "auth/auth_state.hpp"
#include "build_settings.hpp"
#include "core/args.hpp"
#include "core/command.hpp"
#include "net/http_client.hpp"
#include "standin/standin.hpp"
#include "support/child_process.hpp"
#include "support/headless_app.hpp"
#include "stream_command_call.hpp"

namespace vaxel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tries the folders of PATH in order, then two sbin folders that an ordinary user's PATH often
// lacks. The first executable match wins, and nullopt lets the caller decide between skipping and
// failing.
std::optional<fs::path> find_nginx() {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/usr/local/sbin";
    std::stringstream list(dirs);
    for (std::string dir; std::getline(list, dir, ':');) {
        // An unset PATH leaves a leading colon and so an empty first entry. Joined with "nginx" it
        // would be a relative path, looked up in the current directory.
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / "nginx";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// A loopback port free at the time of asking.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still 0, which asks the kernel to choose one; getsockname then writes
    // the chosen port back into addr.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    ::close(fd);
    // The kernel stores the port in network byte order, hence ntohs. 0 stands for failure, as it
    // is no port a client could connect to.
    return bound ? ntohs(addr.sin_port) : 0;
}

// Completes a TCP connection and drops it at once. No TLS or HTTP is spoken, so true means only
// that something listens on the port.
bool accepts_connections(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// nginx in the foreground, its files in a folder of its own, ended with the test.
class FrontEnd {
public:
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    FrontEnd(const fs::path& nginx, int upstream_port) : dir_(fs::temp_directory_path() / ("vaxel-h2-" + std::to_string(getpid()))) {
        // A killed earlier run with the same process id may have left its folder behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        port_ = free_port();
        const std::string ca = VAXEL_TEST_CA_DIR;
        const std::string d = dir_.string();
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before nginx starts and reads it. All temp paths point into the private
        // folder, so nginx needs no write access to its built-in locations. With proxy_buffering
        // off each piece is passed on as it arrives, which the timing check on streamed events
        // depends on.
        std::ofstream(dir_ / "nginx.conf") << "worker_processes 1;\n"
            << "error_log " << d << "/error.log info;\n"
            << "pid " << d << "/nginx.pid;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n"
            << "  access_log off;\n"
            << "  client_body_temp_path " << d << "/body;\n"
            << "  proxy_temp_path " << d << "/proxy;\n"
            << "  fastcgi_temp_path " << d << "/fastcgi;\n"
            << "  uwsgi_temp_path " << d << "/uwsgi;\n"
            << "  scgi_temp_path " << d << "/scgi;\n"
            << "  server {\n"
            << "    listen 127.0.0.1:" << port_ << " ssl http2;\n"
            << "    ssl_certificate " << ca << "/server.pem;\n"
            << "    ssl_certificate_key " << ca << "/server.key;\n"
            << "    location / {\n"
            << "      proxy_pass http://127.0.0.1:" << upstream_port << ";\n"
            << "      proxy_http_version 1.1;\n"
            << "      proxy_set_header Connection \"\";\n"
            << "      proxy_buffering off;\n"
            << "      proxy_request_buffering off;\n"
            << "    }\n"
            << "  }\n"
            << "}\n";
        // "daemon off;" keeps nginx from forking into the background, so pid_ stays the process to
        // signal and wait for. The -e option sends errors from before the configuration is read to
        // the same log that wait_ready() quotes.
        pid_ = start_child({nginx.string(), "-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log", "-g", "daemon off;"},
                           {.end_with_parent = true});  // never outlives the test
    }
    ~FrontEnd() {
        // pid_ is -1 once wait_ready() has reaped an nginx that exited. The check matters because
        // kill(-1, ...) would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waiting reaps the child and makes sure nginx has ended before its folder is removed.
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }

    // Waits until it answers; the reason when it does not.
    std::optional<std::string> wait_ready() {
        // Polls every 20 ms for at most 10 s, looking first for an early exit, so a bad
        // configuration is reported at once with its log instead of after the full wait.
        for (auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(20ms)) {
            int status = 0;
            // With WNOHANG the call returns 0 while nginx runs and its process id once it has
            // exited. That also reaps it, so pid_ is cleared to keep the destructor from
            // signalling a number that may have been reused.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "nginx exited: " + read_file(dir_ / "error.log");
            }
            if (accepts_connections(port_)) return std::nullopt;
        }
        return "nginx did not listen within 10 s: " + read_file(dir_ / "error.log");
    }

    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    fs::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// One event as the app's callback received it. The arrival time lets a test prove that an event
// came before the call returned.
struct Event {
    std::string name;
    Json payload;
    Clock::time_point at;
};

standin::StreamChunk chunk(std::string bytes, std::chrono::milliseconds delay = 0ms) { return {std::move(bytes), delay}; }

class Http2FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const auto nginx = find_nginx();
        if (!nginx) {
            const char* ci = std::getenv("CI");
            // Under CI a missing nginx fails, so these tests can't drop out unnoticed; elsewhere
            // they are skipped. Both macros return from SetUp, and GoogleTest then leaves out the
            // test body.
            if (ci && std::string(ci) == "true") FAIL() << "nginx is not installed (scripts/deps.sh installs it)";
            GTEST_SKIP() << "nginx is not installed: the HTTP/2 front-end tests need it (scripts/deps.sh installs it)";
        }
        ASSERT_TRUE(server_.start());
        front_.emplace(*nginx, server_.port());
        if (auto failed = front_->wait_ready()) FAIL() << *failed;

        ServiceSettings settings;
        settings.api_base = settings.identity_base = front_->base_url();
        settings.extra_ca_pem = read_file(fs::path(VAXEL_TEST_CA_DIR) / "ca.pem");
        app_ = std::make_unique<HeadlessApp>(settings, HeadlessApp::default_platform(),
                                             [this](std::string_view name, const Json& payload) {
                                                 // The callback may run on a thread of the app while
                                                 // the test reads the list, hence the lock.
                                                 std::lock_guard lock(mutex_);
                                                 events_.push_back({std::string(name), payload, Clock::now()});
                                             });
        const auto tokens = server_.issue_tokens(3600);
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
        app_->auth_state().tokens.value =
            StoredTokens{tokens.access, tokens.refresh, static_cast<std::uint64_t>(now.count() + 3600)};
    }

    Result<Json> call(std::string_view name, const Json& args) { return call_stream_command(*app_, name, args); }

    // Hands out a copy made under the lock, so a test can go through it while the app may still
    // add events.
    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    standin::Server server_{standin::Server::Options{.tls = false, .fast = true}};
    std::optional<FrontEnd> front_;
    std::mutex mutex_;
    std::vector<Event> events_;
    std::unique_ptr<HeadlessApp> app_;  // last: its tasks may still send events while it closes
};

TEST_F(Http2FrontEnd, answers_in_http2) {
    // libcurl as the program's client uses it, asked only which version it spoke.
    CURL* h = curl_easy_init();
    ASSERT_TRUE(h);
    const std::string url = front_->base_url() + "/v1/session", ca = std::string(VAXEL_TEST_CA_DIR) + "/ca.pem";
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    // Discards the body but reports it all as consumed, since a smaller count makes libcurl fail
    // the transfer. The plus sign turns the lambda into a plain function pointer, which the
    // variadic curl_easy_setopt needs.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
    // Without CURLOPT_FAILONERROR an HTTP error status still counts as CURLE_OK, so the missing
    // login does not matter here.
    EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
    long version = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version);
    curl_easy_cleanup(h);
    EXPECT_EQ(version, CURL_HTTP_VERSION_2_0);
}

TEST_F(Http2FrontEnd, a_streamed_chat_relays_events_while_it_runs_then_ends) {
    server_.script_stream("POST", "/v1/projects/chat",
                          {.chunks = {chunk("event: delta\ndata: {\"text\":\"first\"}\n\n"),
                                      chunk("event: delta\ndata: {\"text\":\"second\"}\n\n", 400ms),
                                      chunk("event: done\ndata: {\"turn\":{\"role\":\"assistant\"}}\n\n", 400ms)}});
    auto reply = call("project_chat", {{"projectUuid", "p-1"}, {"message", "q"}});
    const auto answered = Clock::now();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["turn"]["role"], "assistant");
    auto got = events();
    // Only the two deltas are relayed as events; the content of the done event becomes the reply.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload["text"], "first");
    EXPECT_EQ(got[1].payload["text"], "second");
    // The two later chunks are delayed by 400 ms each, so the first event should be about 800 ms
    // older than the reply; 700 ms leaves some slack. Buffering on the way would bring all events
    // together and the gap close to zero.
    EXPECT_GE(answered - got[0].at, 700ms) << "the first event waited for the end";
}

TEST_F(Http2FrontEnd, a_stream_cut_by_the_server_is_an_error) {
    // The done event is delivered in full before the cut, so the error has to come from how the
    // connection ended and not from missing content.
    server_.script_stream("POST", "/v1/projects/chat",
                          {.chunks = {chunk("event: delta\ndata: {\"text\":\"first\"}\n\n"),
                                      chunk("event: done\ndata: {\"turn\":{}}\n\n", 200ms)},
                           .then = standin::ScriptedStream::Then::cut});
    auto reply = call("project_chat", {{"projectUuid", "p-1"}, {"message", "q"}});
    ASSERT_FALSE(reply) << "a cut stream read as complete: " << reply->dump();
    EXPECT_TRUE(reply.error().starts_with("stream failed: error decoding response body")) << reply.error();
}

TEST_F(Http2FrontEnd, plain_commands_with_and_without_a_length_and_a_large_reply) {
    // About 3 MB, written in pieces through a stream without a length.
    std::vector<standin::StreamChunk> big_chunks{chunk("[")};
    // Each piece is a quoted string of 16384 letters and a comma, 16387 bytes. The letter changes
    // from piece to piece, so a lost or swapped neighbour shows up in the comparison.
    for (int i = 0; i < 200; ++i) big_chunks.push_back(chunk("\"" + std::string(16 * 1024, static_cast<char>('a' + i % 26)) + "\","));
    // The closing 0 follows the last comma and keeps the array valid JSON: 201 elements in
    // 3,277,403 bytes.
    big_chunks.push_back(chunk("0]"));
    std::string whole;
    for (const auto& c : big_chunks) whole += c.bytes;

    server_.script("GET", "/v1/with-length", {.body = R"({"a":[1,2]})"});
    server_.script_stream("GET", "/v1/without-length",
                          {.content_type = "application/json", .chunks = {chunk("{\"a\":"), chunk("[1,2]}", 100ms)}});
    server_.script("GET", "/v1/large", {.body = whole});
    server_.script_stream("GET", "/v1/large-without-length", {.content_type = "application/json", .chunks = big_chunks});
    // What arrives before the cut is also incomplete JSON, so the expected message tells which of
    // the two problems gets reported.
    server_.script_stream("GET", "/v1/cut", {.content_type = "application/json", .chunks = {chunk("{\"a\":")},
                                             .then = standin::ScriptedStream::Then::cut});

    struct Case {
        const char* path;
        std::optional<Json> value;  // none: the parse failure
    };
    const std::vector<Case> cases = {
        {"/v1/with-length", Json::parse(R"({"a":[1,2]})")},
        {"/v1/without-length", Json::parse(R"({"a":[1,2]})")},
        {"/v1/large", Json::parse(whole)},
        {"/v1/large-without-length", Json::parse(whole)},
        {"/v1/cut", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto got = api_get(*app_, c.path, {});
        if (c.value) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_TRUE(*got == *c.value);
        } else {
            ASSERT_FALSE(got);
            // The transport failure is reported, not a JSON syntax error about the half-read text.
            EXPECT_EQ(got.error(), "response parse failed: error decoding response body");
        }
    }
}

}  // namespace
}  // namespace vaxel
