#pragma once
// The local stand-in for the Vaxel service and its identity provider: an HTTPS
// server on 127.0.0.1 that speaks the service's "/v1/" API and the OAuth
// endpoints, for tests (in-process) and the demo (the vaxel-standin binary).
//
//   standin::Server server({.port = 0});          // 0: an ephemeral port
//   ASSERT_TRUE(server.start());
//   server.base_url();                            // "https://127.0.0.1:41234"
//   server.script("GET", "/v1/session", {.status = 500, .body = R"({"error":"boom"})"});
//   auto tokens = server.issue_tokens(3600);
//   ... run the client ...
//   server.requests();                            // what the client sent
//
// Every request is recorded first; then a scripted answer for its method and
// path, if one is queued, is used; then the built-in routes (routes.hpp).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "standin/routes.hpp"
#include "standin/state.hpp"

namespace standin {

using std::chrono::milliseconds;

// One part of a multipart/form-data body.
struct RecordedPart {
    std::string name, filename, content_type, content;
};

// A request as it arrived.
struct RecordedRequest {
    std::string method;
    std::string path;       // percent-decoded path
    std::string raw_path;   // path exactly as sent
    std::string query;      // raw query text after "?", "" when none
    httplib::Headers headers;  // names compare case-insensitively
    std::string body;       // empty for multipart bodies: see parts
    std::vector<RecordedPart> parts;

    std::string header(const std::string& name) const;  // "" when absent
    Json json() const;  // the body parsed as JSON; discarded (is_discarded()) when it is not
    // The body read as a form (application/x-www-form-urlencoded); empty when malformed.
    std::vector<std::pair<std::string, std::string>> form() const;
    std::string form_value(const std::string& name) const;  // "" when absent
};

struct ScriptedResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    httplib::Headers headers;
    milliseconds delay{0};  // wait before the answer's head is sent
};

struct StreamChunk {
    std::string bytes;
    milliseconds delay{0};  // wait before this chunk is written
};

// A chunked answer written piece by piece: the head is sent at once, then
// each chunk after its delay, then the end.
struct ScriptedStream {
    enum class Then {
        end,    // the terminating chunk: a normal end of the body
        cut,    // the connection is closed without the terminating chunk
        stall,  // nothing more for `stall_for`, then the connection is closed
    };
    int status = 200;
    std::string content_type = "text/event-stream";
    httplib::Headers headers;
    std::vector<StreamChunk> chunks;
    Then then = Then::end;
    milliseconds stall_for{60'000};
};

// `times` for a script that answers every matching request until cleared.
inline constexpr int always = -1;

class Server {
public:
    struct Options {
        int port = 0;               // 0: an ephemeral port
        bool tls = true;            // false: plain HTTP on loopback
        std::string cert_dir;       // server.pem and server.key; "" = the build's test CA folder
        bool seed_demo_data = true; // demo users (always) and the route files' demo records
        bool fast = false;          // routes that simulate slow work shorten their waits
        std::vector<std::string> accept_tokens;  // bearer tokens always accepted
        std::int64_t token_lifetime = 3600;      // seconds an issued access token lives
    };

    Server();
    explicit Server(Options options);
    ~Server();  // stops and joins
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 and starts answering on a thread of its own. The error
    // names what failed (certificate files, port in use).
    std::expected<void, std::string> start();
    void stop();  // ends waits of scripted answers too; idempotent

    int port() const;
    std::string base_url() const;  // "https://127.0.0.1:PORT" ("http://" without TLS)

    // ---- recording ----
    std::vector<RecordedRequest> requests() const;
    void clear_requests();
    // Waits until `count` requests with this method and path have arrived.
    bool wait_for_requests(const std::string& method, const std::string& path, std::size_t count,
                           milliseconds timeout) const;

    // ---- scripting (method and path exact; the path as decoded or as sent) ----
    void script(const std::string& method, const std::string& path, ScriptedResponse response,
                int times = 1);
    void script_stream(const std::string& method, const std::string& path, ScriptedStream stream,
                       int times = 1);
    void clear_scripts();

    // ---- identity ----
    TokenPair issue_tokens(std::int64_t expires_in);
    bool authorized(const httplib::Request& req) const;
    // Token requests received with this grant_type ("authorization_code",
    // "refresh_token"), scripted answers included; clear_requests resets it.
    std::size_t grant_count(const std::string& grant_type) const;

    State& state();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
