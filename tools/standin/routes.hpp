#pragma once
// The stand-in's built-in routes.
//
// Each route file contributes one function `add_<area>_routes(Routes&, State&)`
// that registers handlers and, when state.seed_demo_data is true, puts its demo
// records into state.data (under state.mutex). The server calls them once, in
// the order of add_all_routes, before it starts listening.
//
// A route is a method and a regular expression that must match the whole raw
// (still percent-encoded) request path, so "/v1/projects/([^/]+)" sees an id
// with an encoded "/" as one segment. The handler gets the capture groups
// percent-decoded, first group at index 0. Routes are tried in registration
// order; the first match answers. Scripted answers (Server::script) are looked
// at before any route, and every request is recorded before either.
#include <httplib.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "standin/state.hpp"

namespace standin {

using Captures = std::vector<std::string>;
using Handler = std::function<void(const httplib::Request&, httplib::Response&, const Captures&)>;

class Routes {
public:
    void get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
    void put(const std::string& pattern, Handler handler) { add("PUT", pattern, std::move(handler)); }
    void patch(const std::string& pattern, Handler handler) { add("PATCH", pattern, std::move(handler)); }
    void del(const std::string& pattern, Handler handler) { add("DELETE", pattern, std::move(handler)); }
    void add(std::string method, const std::string& pattern, Handler handler);

    // Runs the first route matching the method (HEAD counts as GET) and the
    // raw path. False when none matches.
    bool dispatch(const httplib::Request& req, const std::string& raw_path, httplib::Response& res) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// One per route file, called in this order by add_all_routes.
void add_identity_routes(Routes& routes, State& state);  // routes_identity.cpp
void add_session_routes(Routes& routes, State& state);   // routes_session.cpp
void add_service_routes(Routes& routes, State& state);   // routes_service.cpp
void add_stream_routes(Routes& routes, State& state);    // routes_stream.cpp
void add_storage_routes(Routes& routes, State& state);   // routes_files.cpp
void add_page_routes(Routes& routes, State& state);      // routes_files.cpp
void add_update_routes(Routes& routes, State& state);    // routes_update.cpp

void add_all_routes(Routes& routes, State& state);  // routes.cpp

}  // namespace standin
