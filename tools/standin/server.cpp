/*
 * Runs an HTTP or HTTPS listener on loopback whose worker threads pass requests to Impl::handle,
 * while a test drives it through Server from its own thread. Both sides meet in the request log,
 * the script queue and the stopping flag, guarded by Impl::mutex, and one condition variable wakes
 * waiting tests as well as delayed answers. The constructor fills State and the route table,
 * start() binds and launches the loop, and stop() sets the flag before it joins, since a worker
 * may be asleep in a scripted wait. Log, scripts and state survive a stop, so a later start()
 * carries on with them.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <variant>

#include "build_settings.hpp"
#include "standin/demo_users.hpp"
#include "standin/standin.hpp"

namespace standin {

namespace {

// Worker threads: streams that stall hold one each, and concurrency tests
// send many requests at once.
constexpr std::size_t kWorkers = 48;

// Without a "?", find gives npos and substr keeps the whole target. "/a%20b?x=1" gives "/a%20b",
// still encoded.
std::string raw_path_of(const httplib::Request& req) {
    return req.target.substr(0, req.target.find('?'));
}

// Splits at the first "?" only, so "/a?b=c?d" gives "b=c?d".
std::string raw_query_of(const httplib::Request& req) {
    auto q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

}  // namespace

// Lives on the heap behind Server::impl_, so its address stays fixed while route handlers and
// stream callbacks hold pointers into it.
struct Server::Impl {
    Options options;
    State state;
    Routes routes;
    // Null while stopped; start() and stop() use this to tell whether there is a server.
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;

    struct Script {
        std::string method, path;
        std::variant<ScriptedResponse, ScriptedStream> answer;
        int remaining;  // `always` (-1) never runs out
    };

    mutable std::mutex mutex;  // guards log, scripts, stopping
    // Notified for each recorded request and on stopping, so every wait on it needs a predicate.
    mutable std::condition_variable changed;
    std::vector<RecordedRequest> log;
    std::deque<Script> scripts;
    bool stopping = false;

    // Sleeps for `d` unless the server stops first; false when it stopped.
    bool pause(milliseconds d) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a wake-up caused by a new request just
        // resumes the sleep for the time left.
        return !changed.wait_for(lock, d, [&] { return stopping; });
    }

    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.raw_path = raw_path_of(req);
        r.query = raw_query_of(req);
        r.headers = req.headers;
        r.body = req.body;
        // The library keeps the parts in a multimap keyed by field name, so they are recorded
        // sorted by name, not in the order sent.
        for (const auto& [name, file] : req.files)
            r.parts.push_back(RecordedPart{name, file.filename, file.content_type, file.content});
        // The copy above is made without the lock, so large bodies do not hold up other workers.
        std::lock_guard lock(mutex);
        log.push_back(std::move(r));
        changed.notify_all();
    }

    // Takes the oldest queued script that matches. With one script queued for 1 time and another
    // for 2 on the same path, request 1 gets the first, requests 2 and 3 the second, and request 4
    // falls through to the routes. A script queued with `always` hides later ones for the same
    // method and path until clear_scripts().
    std::optional<std::variant<ScriptedResponse, ScriptedStream>> take_script(const httplib::Request& req) {
        const std::string raw = raw_path_of(req);
        std::lock_guard lock(mutex);
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            if (it->method != req.method || (it->path != req.path && it->path != raw)) continue;
            // Copied before the erase below, which would destroy the original.
            auto answer = it->answer;
            if (it->remaining != always && --it->remaining <= 0) scripts.erase(it);
            return answer;
        }
        return std::nullopt;
    }

    void answer(const ScriptedResponse& s, httplib::Response& res) {
        // The wait holds a worker but not the mutex, so other requests are still recorded and
        // answered meanwhile. A stop during the wait turns the answer into a 503.
        if (s.delay.count() > 0 && !pause(s.delay)) {
            res.status = 503;
            return;
        }
        res.status = s.status;
        for (const auto& [k, v] : s.headers) res.set_header(k, v);
        // The default content type is JSON, so an empty body still gets that header; a script has
        // to clear both fields to send no content at all.
        if (!s.body.empty() || !s.content_type.empty()) res.set_content(s.body, s.content_type);
    }

    void answer(const ScriptedStream& s, httplib::Response& res) {
        res.status = s.status;
        for (const auto& [k, v] : s.headers) res.set_header(k, v);
        // The library calls the provider after handle() has returned and its copy of the script is
        // gone, so the callback shares ownership of the stream and of its position.
        auto stream = std::make_shared<ScriptedStream>(s);
        auto next = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider(
            s.content_type, [this, stream, next](std::size_t, httplib::DataSink& sink) {
                // Each call writes at most one chunk and moves the position on; the library keeps
                // calling until done() or a false return.
                if (*next < stream->chunks.size()) {
                    const auto& chunk = stream->chunks[(*next)++];
                    if (chunk.delay.count() > 0 && !pause(chunk.delay)) return false;
                    return sink.write(chunk.bytes.data(), chunk.bytes.size());
                }
                switch (stream->then) {
                    case ScriptedStream::Then::end:
                        sink.done();
                        return true;
                    case ScriptedStream::Then::cut:
                        return false;  // closes the connection without the last chunk
                    case ScriptedStream::Then::stall:
                        // The result does not matter here: whether the time ran out or the server
                        // stopped, the connection is closed.
                        pause(stream->stall_for);
                        return false;
                }
                return false;
            });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        // Recorded before any answer is chosen, so wait_for_requests() can return while a delayed
        // answer is still pending.
        record(req);
        if (auto script = take_script(req)) {
            std::visit([&](const auto& s) { answer(s, res); }, *script);
            return;
        }
        if (!routes.dispatch(req, raw_path_of(req), res))
            send_error(res, 404, "not_found", "no route for " + req.method + " " + req.path);
    }
};

std::string RecordedRequest::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

Json RecordedRequest::json() const { return Json::parse(body, nullptr, false); }

std::vector<std::pair<std::string, std::string>> RecordedRequest::form() const {
    auto pairs = parse_form(body);
    return pairs ? *pairs : std::vector<std::pair<std::string, std::string>>{};
}

// The first of several equal names wins: "a=1&a=2" gives "1" for "a". An empty result can also
// mean an empty value or a malformed body.
std::string RecordedRequest::form_value(const std::string& name) const {
    for (const auto& [k, v] : form())
        if (k == name) return v;
    return {};
}

Server::Server() : Server(Options{}) {}

// State is filled before the routes are added, and both before start(), so no handler sees them
// half set up.
Server::Server(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    State& state = impl_->state;
    state.seed_demo_data = impl_->options.seed_demo_data;
    state.fast = impl_->options.fast;
    state.set_token_lifetime(impl_->options.token_lifetime);
    for (const auto& t : impl_->options.accept_tokens) state.accept_token(t);
    add_demo_users(state);
    add_all_routes(impl_->routes, state);
}

Server::~Server() { stop(); }

std::expected<void, std::string> Server::start() {
    if (impl_->http) return std::unexpected("already started");
    const Options& o = impl_->options;
    if (o.tls) {
        std::filesystem::path dir = o.cert_dir.empty() ? std::filesystem::path(VAXEL_TEST_CA_DIR) : std::filesystem::path(o.cert_dir);
        auto cert = (dir / "server.pem").string(), key = (dir / "server.key").string();
        if (!std::filesystem::exists(cert) || !std::filesystem::exists(key))
            return std::unexpected("no server.pem/server.key in " + dir.string());
        impl_->http = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    } else {
        impl_->http = std::make_unique<httplib::Server>();
    }
    auto& http = *impl_->http;
    if (!http.is_valid()) {
        // Dropped again so that a later start() is not refused as already started; the other
        // failure paths do the same.
        impl_->http.reset();
        return std::unexpected("the server certificate or key could not be loaded");
    }
    // A worker stays with its connection until that closes, so kWorkers limits the connections
    // served at once. The library takes ownership of the pool.
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // In seconds. An idle kept-alive connection occupies a worker, so it is given up soon.
    http.set_keep_alive_timeout(2);
    // SO_REUSEADDR only: the library's default (SO_REUSEPORT) would let a
    // second stand-in share a port that one already serves.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // 512 shifted left by 20 is 536,870,912 bytes, or 512 MiB.
    http.set_payload_max_length(512u << 20);
    auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    // One catch-all pattern per method leaves path matching to handle(), so scripts can answer
    // paths that have no route.
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Patch(".*", handler);
    http.Delete(".*", handler);
    http.Options(".*", handler);
    // Turns an exception from a route, such as the one State throws when it gets no random bytes,
    // into a 500 that carries its text.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        send_error(res, 500, "internal", "stand-in route failed: " + what);
    });

    // bind_to_any_port returns the chosen port or -1, while bind_to_port returns only a bool, so
    // success is mapped to the requested port.
    int bound = o.port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", o.port) ? o.port : -1);
    if (bound <= 0) {
        impl_->http.reset();
        return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(o.port));
    }
    impl_->port = bound;
    // base_url() reads the port stored just above. Handlers build links from this copy, so it is
    // set before the loop thread starts.
    impl_->state.base_url = base_url();
    {
        std::lock_guard lock(impl_->mutex);
        // Left true by an earlier stop(); without the reset, every scripted delay after a restart
        // would end at once.
        impl_->stopping = false;
    }
    // Tells a loop that has already returned from one that has not begun, which is_running() alone
    // cannot do.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->thread = std::thread([&http, ended] {
        http.listen_after_bind();
        *ended = true;
    });
    // The library's stop() does nothing until its loop runs: wait for it, so
    // that a stop() right after start() cannot leave the loop running forever.
    while (!http.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!http.is_running()) {
        impl_->thread.join();
        impl_->http.reset();
        return std::unexpected("the server loop ended at once");
    }
    return {};
}

void Server::stop() {
    // Covers a server that never started and a second call, including the one from the destructor.
    if (!impl_ || !impl_->http) return;
    {
        std::lock_guard lock(impl_->mutex);
        // Must come before the join: the loop ends only after its workers do, and a stalled stream
        // would otherwise keep one for its full stall_for.
        impl_->stopping = true;
        impl_->changed.notify_all();
    }
    impl_->http->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->http.reset();
}

int Server::port() const { return impl_->port; }

std::string Server::base_url() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void Server::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// Counts from the whole log, so requests that arrived before the call count too, and
// clear_requests() starts the count again. False on timeout; stop() does not cut this wait short.
bool Server::wait_for_requests(const std::string& method, const std::string& path, std::size_t count,
                               milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        auto n = std::count_if(impl_->log.begin(), impl_->log.end(), [&](const RecordedRequest& r) {
            return r.method == method && (r.path == path || r.raw_path == path);
        });
        return static_cast<std::size_t>(n) >= count;
    });
}

void Server::script(const std::string& method, const std::string& path, ScriptedResponse response, int times) {
    // Needed because take_script() hands out the answer before it counts down, so a queued 0 would
    // still answer once.
    if (times == 0) return;
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.push_back(Impl::Script{method, path, std::move(response), times});
}

void Server::script_stream(const std::string& method, const std::string& path, ScriptedStream stream,
                           int times) {
    if (times == 0) return;
    std::lock_guard lock(impl_->mutex);
    // Goes into the same queue as script(), so plain and streamed answers for one path are used in
    // the order they were queued.
    impl_->scripts.push_back(Impl::Script{method, path, std::move(stream), times});
}

void Server::clear_scripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.clear();
}

TokenPair Server::issue_tokens(std::int64_t expires_in) { return impl_->state.issue_tokens(expires_in); }

bool Server::authorized(const httplib::Request& req) const { return impl_->state.authorized(req); }

// Derived from the log rather than counted separately, which is why clearing the log resets it.
std::size_t Server::grant_count(const std::string& grant_type) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(), [&](const RecordedRequest& r) {
        return r.method == "POST" && r.path == "/oauth/token" && r.form_value("grant_type") == grant_type;
    }));
}

// The live object the handlers use, not a copy. The update routes touch its data only under
// state.mutex, and code outside must do the same while the server runs.
State& Server::state() { return impl_->state; }

}  // namespace standin
