// The HTTP client against small local servers (plain HTTP, and HTTPS with the
// build's test certificate authority).
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "build_settings.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "one_shot_tls_server.hpp"
#include "sanitizer_slowdown.hpp"

namespace vaxel::net {
namespace {

using namespace std::chrono_literals;
using testing::OneShotTlsServer;
using testing::TlsAnswer;

// Checks the two entry points of the client, http_send, which gathers a whole answer, and
// http_stream, which hands the head and each piece of the body to callbacks. Most tests use a
// fixture whose local server has one route for each behaviour to provoke, such as a late head, a
// stalled body or a chain of redirects; the TLS tests start servers of their own. Throughout, a
// failure before the answer's head makes the whole result an error, while a later one sits in
// body_error beside the status. Routes are registered before the server starts, and its port is
// known only afterwards.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A server on an ephemeral loopback port, stopped and joined on destruction.
template <class ServerType>
class LocalServer {
public:
    // Forwards its arguments to the wrapped server, so one template serves both the plain server,
    // which takes none, and the TLS server, which takes a certificate and a key.
    template <class... A>
    explicit LocalServer(A&&... args) : server_(std::forward<A>(args)...) {}
    ~LocalServer() {
        // stop() makes listen_after_bind() return; without it the join would wait forever. The
        // joinable check covers an object whose start() was never called.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    ServerType& operator*() { return server_; }
    ServerType* operator->() { return &server_; }
    // Binds on the calling thread, so port() is valid once this returns, and then listens on a
    // thread of its own. The wait for is_running() also keeps a quick destructor from calling
    // stop() before there is a running loop to stop. The thread captures this, so the object must
    // stay where it is.
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    int port() const { return port_; }

private:
    ServerType server_;
    std::thread thread_;
    // 0 until start() has bound the server.
    int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Routes come first and start() last, because the server's threads read the route table once
    // it runs.
    void SetUp() override {
        // Sends back the request headers it saw as response headers, with "none" for an absent
        // one, so a test can check what the client did not send.
        server->Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Seen-Agent", req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "none");
            res.set_header("X-Seen-Type",
                           req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "none");
            res.set_content("hi there", "text/plain");
        });
        // Answers with the content type and body it received, joined by a bar. The 201 differs
        // from the server's default 200, so the test also sees that the real status is passed on.
        server->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Keeps the received body for the test, which reads it only after the exchange has ended.
        server->Put("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            uploaded = req.body;
            res.set_content("stored", "text/plain");
        });
        // Holds back even the status line for 600 ms, well beyond the 100 ms limit of the test
        // that uses it.
        server->Get("/slow-head", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(600ms);
            res.set_content("late", "text/plain");
        });
        server->Get("/slow-body", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // The provider is called again until it reports done. The first call sends five
                // bytes at once, so the head is out; the second stalls for 600 ms, which puts a
                // 200 ms time limit in the middle of the body.
                if (offset == 0) {
                    sink.write("first", 5);
                    return true;
                }
                std::this_thread::sleep_for(600ms);
                sink.done();
                return true;
            });
        });
        server->Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/event-stream", [](std::size_t offset, httplib::DataSink& sink) {
                // offset counts the bytes sent so far: the calls at 0, 6 and 12 each write six
                // bytes, and from 18 on nothing more is sent. Returning true without writing keeps
                // the answer open, and is_writable() turns false once the client has gone, which
                // ends it.
                if (offset >= 3 * 6) {
                    std::this_thread::sleep_for(20ms);  // then idle until the client goes
                    return sink.is_writable();
                }
                sink.write("chunk\n", 6);
                return true;
            });
        });
        // Counts down by redirects, so /hop/3 takes exactly three of them to reach "landed" at
        // /hop/0.
        server->Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_content("landed", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(n - 1));
            }
        });
        // Names under .invalid are reserved and never resolve. A client that followed this would
        // fail with a request error, which the tests can tell from a refused redirect.
        server->Get("/to-remote-http", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://remote.invalid/file");
        });
        // libcurl reads the backslash as part of the user name: the host is example.invalid.
        server->Get("/to-remote-behind-a-backslash", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1\\@remote.invalid/file");
        });
        // Points to this machine but with a scheme other than http or https, so only the scheme
        // can be the reason for refusing it.
        server->Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/file");
        });
        server->Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "text/plain");
        });
        server.start();
    }

    // Valid only after SetUp has started the server, as the port is 0 before that.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    LocalServer<httplib::Server> server;
    std::string uploaded;
};

TEST_F(HttpClientTest, answers_status_headers_and_body_and_adds_no_agent_or_type) {
    auto answer = http_send({.url = url("/hello")});
    ASSERT_TRUE(answer.has_value()) << error_chain_text(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hi there");
    EXPECT_FALSE(answer->body_error);
    // The lookups use lower, lower and upper case for headers sent in mixed case, so they pass
    // only if find_header ignores case.
    EXPECT_EQ(find_header(answer->headers, "content-type"), "text/plain");
    EXPECT_EQ(find_header(answer->headers, "x-seen-agent"), "none");
    EXPECT_EQ(find_header(answer->headers, "X-SEEN-TYPE"), "none");
}

TEST_F(HttpClientTest, post_sends_the_body_with_the_callers_content_type) {
    auto answer = http_send({.method = "POST",
                             .url = url("/echo"),
                             .headers = {{"Content-Type", "application/json"}},
                             .body = R"({"a":1})"});
    ASSERT_TRUE(answer.has_value()) << error_chain_text(answer.error());
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, R"(application/json|{"a":1})");
}

TEST_F(HttpClientTest, time_out_before_the_head_is_a_send_error_with_one_cause) {
    auto started = std::chrono::steady_clock::now();
    auto answer = http_send({.url = url("/slow-head?x=1"), .timeout = 100ms});
    ASSERT_FALSE(answer.has_value());
    // The limit lies below the 600 ms the server waits, so a client that sat out the delay would
    // fail. The factor widens it for slower sanitizer runs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms * kSanitizerSlowdown);
    EXPECT_TRUE(answer.error().timed_out);
    // The query string stays in the reported URL, and the whole text is compared so that a second
    // cause would show.
    EXPECT_EQ(error_chain_text(answer.error()),
              "error sending request for url (" + url("/slow-head?x=1") + "): operation timed out");
}

TEST_F(HttpClientTest, time_out_while_reading_the_body_keeps_the_head) {
    auto answer = http_send({.url = url("/slow-body"), .timeout = 200ms});
    // The head came in time, so the result holds a value despite the time-out; the failure is
    // found in body_error.
    ASSERT_TRUE(answer.has_value()) << error_chain_text(answer.error());
    EXPECT_EQ(answer->status, 200);
    ASSERT_TRUE(answer->body_error);
    EXPECT_TRUE(answer->body_error->timed_out);
    EXPECT_EQ(http_error_text(*answer->body_error), "error decoding response body");
}

TEST_F(HttpClientTest, refused_connection_names_the_url_and_a_cause) {
    // A port nobody listens on: bind one, then close it.
    int port = 0;
    {
        // Leaving the block stops the server and frees its port, while the number lives on in the
        // outer variable.
        LocalServer<httplib::Server> gone;
        gone.start();
        port = gone.port();
    }
    std::string target = "http://127.0.0.1:" + std::to_string(port) + "/x";
    auto answer = http_send({.url = target});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, HttpError::Kind::Request);
    EXPECT_EQ(http_error_text(answer.error()), "error sending request for url (" + target + ")");
    // The wording of the cause depends on the platform and on libcurl, so only its presence is
    // checked.
    ASSERT_FALSE(answer.error().causes.empty());
    EXPECT_FALSE(answer.error().causes.front().empty());
}

TEST_F(HttpClientTest, redirects_follow_up_to_the_limit) {
    struct Case {
        std::string path;
        bool follow;
        int max;
        // The alternative held decides the check: a pair means an answer must arrive, a string
        // means the request must fail with that text.
        std::variant<std::pair<int, std::string>, std::string> expected;  // (status, body) or error text
    };
    // With a limit of 10, /hop/10 uses all ten redirects and lands, while /hop/11 needs one more
    // and fails. The error names the URL first asked for, not the hop where it stopped. With
    // following turned off, the 302 itself is the answer.
    const std::vector<Case> cases = {
        {"/hop/3", true, 10, std::pair{200, std::string("landed")}},
        {"/hop/10", true, 10, std::pair{200, std::string("landed")}},
        {"/hop/11", true, 10, std::string("error following redirect for url (" + url("/hop/11") + ")")},
        {"/hop/2", false, 10, std::pair{302, std::string("")}},
        {"/to-ftp", true, 10, std::string("error following redirect for url (" + url("/to-ftp") + ")")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = http_send({.url = url(c.path), .follow_redirects = c.follow, .max_redirects = c.max});
        if (auto* ok = std::get_if<std::pair<int, std::string>>(&c.expected)) {
            ASSERT_TRUE(answer.has_value()) << error_chain_text(answer.error());
            EXPECT_EQ(answer->status, ok->first);
            // An empty expected body means "not checked", as for the 302 answer.
            if (!ok->second.empty()) {
                EXPECT_EQ(answer->body, ok->second);
            }
        } else {
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(http_error_text(answer.error()), std::get<std::string>(c.expected));
        }
    }
}

TEST_F(HttpClientTest, the_programs_own_requests_never_redirect_to_plain_http_elsewhere) {
    struct Case {
        std::string path;
        bool allow_loopback_http;
        bool lands;
    };
    // The first request is plain http in every row and is still sent; the rule applies to where a
    // redirect leads. That is why /hop/2 lands with loopback allowed and fails without it,
    // although the path is the same.
    const std::vector<Case> cases = {
        {"/hop/2", true, true},             // test builds: plain http to this machine
        {"/to-remote-http", true, false},   // ... and nowhere else
        {"/to-remote-behind-a-backslash", true, false},
        {"/hop/2", false, false},           // product builds: https only
        {"/to-remote-http", false, false},
    };
    for (const auto& c : cases) {
        // /hop/2 and /to-remote-http each appear twice, so the flag is added to tell the rows
        // apart in a failure message.
        SCOPED_TRACE(c.path + (c.allow_loopback_http ? " (loopback allowed)" : ""));
        HttpRequest request{.url = url(c.path)};
        // Changes the request in place, so it has to come before the request is sent.
        secure_redirects(request, c.allow_loopback_http);
        auto answer = http_send(request);
        if (c.lands) {
            ASSERT_TRUE(answer.has_value()) << error_chain_text(answer.error());
            EXPECT_EQ(answer->body, "landed");
        } else {
            ASSERT_FALSE(answer.has_value());
            // A redirect error, not a request error, shows that the target was refused rather than
            // tried and not reached.
            EXPECT_EQ(http_error_text(answer.error()), "error following redirect for url (" + url(c.path) + ")");
        }
    }
}

// No fixture is needed, since these URLs are turned down before anything is sent.
TEST(HttpClientBuilder, urls_that_cannot_be_requested_are_builder_errors) {
    struct Case {
        std::string url;
        std::string text;
    };
    // The first two texts don't parse as URLs, so the message names none. The other two do parse,
    // but their schemes are not http or https, and the message quotes them.
    const std::vector<Case> cases = {
        {"not a url", "builder error"},
        {"", "builder error"},
        {"ftp://127.0.0.1/file", "builder error for url (ftp://127.0.0.1/file)"},
        {"file:///etc/passwd", "builder error for url (file:///etc/passwd)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto answer = http_send({.url = c.url});
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().kind, HttpError::Kind::Builder);
        EXPECT_EQ(http_error_text(answer.error()), c.text);
    }
}

TEST_F(HttpClientTest, streaming_hands_on_chunks_until_the_callback_stops) {
    int seen_status = 0;
    std::string got;
    auto outcome = http_stream({.url = url("/stream")},
                               {.on_head =
                                    [&](int status, const HttpHeaders&) {
                                        seen_status = status;
                                        return true;
                                    },
                                .on_chunk =
                                    [&](std::string_view chunk) {
                                        got += chunk;
                                        // Each piece written by /stream has six bytes: after the
                                        // first, 6 < 12 asks for more, and at 12 the callback
                                        // returns false and ends the transfer.
                                        return got.size() < 12;
                                    }});
    ASSERT_TRUE(outcome.has_value()) << error_chain_text(outcome.error());
    EXPECT_EQ(seen_status, 200);
    // Stopping from a callback counts as a normal outcome with its own flag, not as an error.
    EXPECT_TRUE(outcome->stopped);
    EXPECT_FALSE(outcome->body_error);
    // Pieces may be merged on the way, so a single callback can carry the total past 12.
    EXPECT_GE(got.size(), 12u);
    EXPECT_TRUE(got.starts_with("chunk\nchunk\n"));
}

TEST_F(HttpClientTest, head_callback_can_refuse_the_body) {
    bool chunk_seen = false;
    // Returning false from on_head ends the exchange before any of the 100000 bytes reach
    // on_chunk, yet the status is kept in the outcome.
    auto outcome = http_stream({.url = url("/big")}, {.on_head = [](int, const HttpHeaders&) { return false; },
                                                      .on_chunk = [&](std::string_view) {
                                                          chunk_seen = true;
                                                          return true;
                                                      }});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, 200);
    EXPECT_TRUE(outcome->stopped);
    EXPECT_FALSE(chunk_seen);
}

TEST_F(HttpClientTest, stop_token_ends_an_idle_stream_promptly) {
    std::stop_source stop;
    // Set in the chunk callback and read by the stopper thread, hence atomic.
    std::atomic<bool> first_chunk{false};
    std::thread stopper([&] {
        while (!first_chunk) std::this_thread::sleep_for(5ms);
        // Gives the server time to send its remaining pieces, so the stop request meets a stream
        // on which nothing arrives.
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    auto started = std::chrono::steady_clock::now();
    // The callback never asks to stop and the server never finishes by itself, so only the stop
    // token can end this call.
    auto outcome = http_stream({.url = url("/stream"), .stop = stop.get_token()}, {.on_chunk = [&](std::string_view) {
                                   first_chunk = true;
                                   return true;
                               }});
    auto took = std::chrono::steady_clock::now() - started;
    // The join comes before the assertions: a failed ASSERT returns from the test, and destroying
    // a thread that is still joinable terminates the program.
    stopper.join();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->stopped);
    // About 100 ms of this is the stopper's own wait; the rest is slack for noticing the request.
    EXPECT_LT(took, 800ms * kSanitizerSlowdown);
}

TEST_F(HttpClientTest, upload_from_a_stream_reports_progress_to_the_total) {
    std::string content(300000, '\0');
    // A repeating alphabet instead of zeros makes lost or shifted blocks visible when the stored
    // body is compared.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    std::uint64_t last_sent = 0, last_total = 0;
    std::string answer_body;
    // A stream does not tell its length, so body_size gives it separately; it is also the total
    // that the progress callback reports.
    auto outcome = http_stream({.method = "PUT",
                                .url = url("/upload"),
                                .headers = {{"Content-Type", "application/octet-stream"}},
                                .body_stream = std::make_shared<std::istringstream>(content),
                                .body_size = content.size()},
                               {.on_chunk =
                                    [&](std::string_view c) {
                                        answer_body += c;
                                        return true;
                                    },
                                .on_upload_progress =
                                    [&](std::uint64_t sent, std::uint64_t total) {
                                        // Progress may repeat a value but must not go back.
                                        EXPECT_GE(sent, last_sent);
                                        last_sent = sent;
                                        last_total = total;
                                        return true;
                                    }});
    ASSERT_TRUE(outcome.has_value()) << error_chain_text(outcome.error());
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(answer_body, "stored");
    EXPECT_EQ(uploaded, content);
    // The last report must reach the full 300000 bytes, so progress can't stop short of the end.
    EXPECT_EQ(last_sent, content.size());
    EXPECT_EQ(last_total, content.size());
}

TEST_F(HttpClientTest, body_limit_cuts_the_answer_without_an_error) {
    // The route sends 100000 bytes, of which the first 1000 are kept. Reaching the limit sets
    // truncated and leaves body_error empty, so a caller can tell it from a broken transfer.
    auto answer = http_send({.url = url("/big"), .max_body_bytes = 1000});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body.size(), 1000u);
    EXPECT_TRUE(answer->truncated);
    EXPECT_FALSE(answer->body_error);
}

// HTTPS against the build's test root: trusted only when passed as an extra root.
TEST(HttpClientTls, a_body_without_a_length_is_whole_only_with_the_tls_close_down) {
    // With neither a Content-Length nor chunked encoding, only the end of the connection marks the
    // end of the body.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nall of it";
    for (const bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "closed down" : "dropped");
        // The flag decides whether the server sends the TLS close-down before it disconnects; the
        // bytes of the answer are the same in both rounds.
        OneShotTlsServer server(answer, clean);
        auto got = http_send({.url = server.base_url() + "/",
                              .extra_root_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem")});
        ASSERT_TRUE(got.has_value()) << error_chain_text(got.error());
        EXPECT_EQ(got->status, 200);
        if (clean) {
            EXPECT_FALSE(got->body_error);
            EXPECT_EQ(got->body, "all of it");
        } else {
            EXPECT_TRUE(got->body_error) << "a dropped connection cut the body short";
        }
    }
}

TEST(HttpClientTls, only_the_final_answers_own_connection_vouches_for_its_end) {
    // The redirect's connection is closed down cleanly; the answer comes on a new one.
    const TlsAnswer redirect{"HTTP/1.1 302 Found\r\nLocation: /final\r\nConnection: close\r\n\r\n", true};
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nall of it";
    for (const bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "answer closed down" : "answer dropped");
        // The answers are served in order, one for each connection: the redirect first, then the
        // page it leads to. Both carry "Connection: close", so the client can't reuse the first
        // connection.
        OneShotTlsServer server({redirect, {answer, clean}});
        auto got = http_send({.url = server.base_url() + "/",
                              .extra_root_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem")});
        ASSERT_TRUE(got.has_value()) << error_chain_text(got.error());
        EXPECT_EQ(got->status, 200);
        // The full text arrives in both rounds, so body_error alone tells a finished answer from a
        // dropped one.
        EXPECT_EQ(got->body, "all of it");
        if (clean) {
            EXPECT_FALSE(got->body_error);
        } else {
            ASSERT_TRUE(got->body_error) << "the redirect's close-down vouched for the dropped answer";
            EXPECT_EQ(error_chain_text(*got->body_error),
                      "error decoding response body: the connection ended without the server's TLS close-down");
        }
    }
}

TEST(HttpClientTls, a_close_down_read_while_a_kept_connection_closes_touches_no_finished_exchange) {
    // The answer has a length, so the connection is kept for reuse; the close-down
    // that follows is read only when the client closes it, after the exchange.
    OneShotTlsServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true);
    std::string body;
    auto outcome = http_stream({.url = server.base_url() + "/",
                                .extra_root_pem = read_file(std::string(VAXEL_TEST_CA_DIR) + "/ca.pem")},
                               {.on_chunk = [&](std::string_view chunk) {
                                   body += chunk;
                                   std::this_thread::sleep_for(100ms);  // the close-down arrives meanwhile
                                   return true;
                               }});
    ASSERT_TRUE(outcome.has_value()) << error_chain_text(outcome.error());
    EXPECT_EQ(outcome->status, 200);
    // A close-down read after the exchange must neither turn it into a failure nor write to state
    // that has already gone.
    EXPECT_FALSE(outcome->body_error);
    EXPECT_EQ(body, "ok");
}

TEST(HttpClientTls, the_test_root_is_trusted_only_when_given) {
    const std::string dir = VAXEL_TEST_CA_DIR;
    // The temporary strings live until this statement ends, which covers the constructor call that
    // receives their pointers.
    LocalServer<httplib::SSLServer> server((dir + "/server.pem").c_str(), (dir + "/server.key").c_str());
    server->Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    const std::string target = "https://127.0.0.1:" + std::to_string(server.port()) + "/secure";

    auto trusted = http_send({.url = target, .extra_root_pem = read_file(dir + "/ca.pem")});
    ASSERT_TRUE(trusted.has_value()) << error_chain_text(trusted.error());
    EXPECT_EQ(trusted->body, "ok");

    // Same server and URL, only without the extra root. The certificate check fails before any
    // HTTP is exchanged, so this is a send error and not an answer with a body error.
    auto untrusted = http_send({.url = target});
    ASSERT_FALSE(untrusted.has_value());
    EXPECT_EQ(http_error_text(untrusted.error()), "error sending request for url (" + target + ")");
    EXPECT_FALSE(untrusted.error().causes.empty());
}

TEST(HttpStatusText, codes_read_as_code_and_registered_phrase) {
    // The phrases are compared exactly, such as 203 without a hyphen. 299 and 599 lie in valid
    // ranges but have no registered phrase, so they get the placeholder text.
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "200 OK"},
        {203, "203 Non Authoritative Information"},
        {204, "204 No Content"},
        {400, "400 Bad Request"},
        {401, "401 Unauthorized"},
        {404, "404 Not Found"},
        {413, "413 Payload Too Large"},
        {418, "418 I'm a teapot"},
        {422, "422 Unprocessable Entity"},
        {429, "429 Too Many Requests"},
        {502, "502 Bad Gateway"},
        {599, "599 <unknown status code>"},
        {299, "299 <unknown status code>"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(http_status_text(code), text);
}

TEST(HttpErrorText, chain_joins_the_description_and_every_cause) {
    // The second cause contains a colon of its own. It is one entry and is joined unchanged, so
    // the chain reads "outer: inner: detail".
    HttpError error{HttpError::Kind::Request, "https://h/x?q=1", {"outer", "inner: detail"}};
    EXPECT_EQ(http_error_text(error), "error sending request for url (https://h/x?q=1)");
    EXPECT_EQ(error_chain_text(error), "error sending request for url (https://h/x?q=1): outer: inner: detail");
    // An error about the body carries no URL, so its description has no "for url" part.
    EXPECT_EQ(error_chain_text(body_error({"cut"})), "error decoding response body: cut");
    // The cause list may be empty, and the short description needs only the kind and the URL.
    EXPECT_EQ(http_error_text(HttpError{HttpError::Kind::Redirect, "http://a/", {}}),
              "error following redirect for url (http://a/)");
}

}  // namespace
}  // namespace vaxel::net
