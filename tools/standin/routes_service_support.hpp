#pragma once
// Shared pieces of the service's plain "/v1/" routes: the JSON-in, JSON-out
// route shape, the demo clock and the paging of lists.
//
// Demo records live in state.data (guarded by state.mutex), one member each:
//   projects (array), reports / projectProducts / monitors / documents /
//   artifacts / chatTurns (objects keyed by project uuid, each an array),
//   catalogue, notes, templates, briefs, briefReads, watchlist, research,
//   ledger (arrays), briefTurns (object keyed by artifact cuid), wallet,
//   plans, intents, previews, payRequests.
// Members whose key starts with "_" are the stand-in's own bookkeeping and
// are never sent.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "standin/routes.hpp"

namespace standin::service {

// ---- clock ----

// Seconds since the epoch with sub-second precision, moved by advance_clock.
inline double clock_now(const State& state) {
    using namespace std::chrono;
    for (;;) {
        auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        std::int64_t offset = state.now() - before;
        auto wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        if (wall / 1000 == before) return static_cast<double>(wall) / 1000.0 + static_cast<double>(offset);
    }
}

// Durations of simulated work, in seconds; the fast mode shrinks them fifty-fold.
inline double span(const State& state, double seconds) { return state.fast ? seconds / 50.0 : seconds; }

inline std::string iso_time(double epoch_seconds) {
    std::time_t t = static_cast<std::time_t>(std::floor(epoch_seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    int ms = static_cast<int>((epoch_seconds - std::floor(epoch_seconds)) * 1000.0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

inline std::string iso_date(double epoch_seconds) { return iso_time(epoch_seconds).substr(0, 10); }

constexpr double kDay = 86400.0;

// ---- records ----

// A cited page that the stand-in serves (GET /pages/<slug>).
inline std::string page_url(const State& state, const std::string& slug) { return state.base_url + "/pages/" + slug; }

// The record without the stand-in's "_" members.
inline Json public_copy(const Json& record) {
    if (!record.is_object()) return record;
    Json out = Json::object();
    for (auto it = record.begin(); it != record.end(); ++it)
        if (!it.key().starts_with("_")) out[it.key()] = it.value();
    return out;
}

inline std::string text_of(const Json& body, const char* key) {
    if (!body.is_object()) return {};
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool has_text(const Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string();
}

// The array under data[member][key], created empty when missing.
inline Json& list_of(State& state, const char* member, const std::string& key) {
    Json& slot = state.data[member][key];
    if (!slot.is_array()) slot = Json::array();
    return slot;
}

inline Json& list_of(State& state, const char* member) {
    Json& slot = state.data[member];
    if (!slot.is_array()) slot = Json::array();
    return slot;
}

// The first element whose `key` member equals `value`, or null.
inline Json* find_by(Json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    for (Json& item : list)
        if (item.is_object() && item.contains(key) && item[key] == value) return &item;
    return nullptr;
}

inline bool erase_by(Json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->is_object() && it->contains(key) && (*it)[key] == value) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// One page of `items` (already public): cursors are the offset as text.
inline Json page_of(const Json& items, const std::string& cursor, std::size_t limit, const char* member = "items") {
    std::size_t offset = 0;
    if (!cursor.empty()) {
        try {
            offset = std::stoul(cursor);
        } catch (...) {
            offset = 0;
        }
    }
    Json page = Json::array();
    for (std::size_t i = offset; i < items.size() && page.size() < limit; ++i) page.push_back(items[i]);
    std::size_t next = offset + page.size();
    return Json{{member, page}, {"nextCursor", next < items.size() ? Json(std::to_string(next)) : Json(nullptr)}};
}

// ---- answers ----

inline void not_found(httplib::Response& res, const std::string& what) {
    send_error(res, 404, "NOT_FOUND", what + " not found");
}
inline void invalid(httplib::Response& res, const std::string& message) {
    send_error(res, 400, "VALIDATION_ERROR", message);
}
inline void conflict(httplib::Response& res, const std::string& message) {
    send_error(res, 409, "CONFLICT", message);
}

// Answers 400 naming the first key that is not a text.
inline bool require_texts(const Json& body, std::initializer_list<const char*> keys, httplib::Response& res) {
    for (const char* key : keys) {
        if (!has_text(body, key)) {
            invalid(res, fmt::format("{} is required", key));
            return false;
        }
    }
    return true;
}

// ---- the route shape ----

using JsonRoute = std::function<void(State&, const Json& body, httplib::Response&)>;
using QueryRoute = std::function<void(State&, const httplib::Request&, httplib::Response&)>;

// Puts the demo records in place on first use (they need the server's address).
void ensure_seeded(State& state);

// A POST whose body is JSON: checks the token, parses the body and runs the
// handler under the data lock. `work` is how long the service "thinks" first
// (shortened in fast mode), spent before the lock is taken.
inline void post_route(Routes& routes, State& state, const std::string& path, JsonRoute handler, double work = 0) {
    routes.post(path, [&state, handler = std::move(handler), work](const httplib::Request& req,
                                                                   httplib::Response& res, const Captures&) {
        if (!require_auth(state, req, res)) return;
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded()) {
            send_error(res, 400, "BAD_REQUEST", "the body is not JSON");
            return;
        }
        if (work > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(span(state, work) * 1000)));
        ensure_seeded(state);
        std::lock_guard lock(state.mutex);
        handler(state, body, res);
    });
}

inline void get_route(Routes& routes, State& state, const std::string& path, QueryRoute handler) {
    routes.get(path, [&state, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                            const Captures&) {
        if (!require_auth(state, req, res)) return;
        ensure_seeded(state);
        std::lock_guard lock(state.mutex);
        handler(state, req, res);
    });
}

// ---- the route groups ----
void add_project_routes(Routes& routes, State& state);   // routes_service.cpp
void add_files_routes(Routes& routes, State& state);     // routes_service_files.cpp
void add_feed_routes(Routes& routes, State& state);      // routes_service_feeds.cpp
void add_billing_routes(Routes& routes, State& state);   // routes_service_billing.cpp

// Demo records of each group, called once under the data lock.
void seed_projects(State& state, double now);
void seed_files(State& state, double now);
void seed_feeds(State& state, double now);
void seed_billing(State& state, double now);

// Billing pieces the project routes use: spending agents on a run.
std::int64_t wallet_balance(State& state);
// Takes `agents` from the wallet and writes one usage entry per item (or one
// for the whole run when `items` is empty).
void spend_agents(State& state, double now, std::int64_t agents, const Json& project, const std::string& report_name,
                  const std::vector<std::string>& items);

}  // namespace standin::service
