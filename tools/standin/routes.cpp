/*
 * Keeps a list of method, pattern and handler and passes a request to the first entry that fits.
 * add_all_routes fills the list area by area; dispatch only reads it.
 */
#include "standin/routes.hpp"

namespace standin {

void Routes::add(std::string method, const std::string& pattern, Handler handler) {
    // The pattern is compiled once, here, so a malformed one throws at registration and not during
    // a request.
    routes_.push_back(Route{std::move(method), std::regex(pattern), std::move(handler)});
}

bool Routes::dispatch(const httplib::Request& req, const std::string& raw_path,
                      httplib::Response& res) const {
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    for (const auto& route : routes_) {
        if (route.method != method) continue;
        std::smatch match;
        if (!std::regex_match(raw_path, match, route.pattern)) continue;
        Captures captures;
        // match[0] is the whole path, so copying starts at group 1.
        for (std::size_t i = 1; i < match.size(); ++i) captures.push_back(decode_component(match[i].str()));
        route.handler(req, res, captures);
        // True means that a handler ran, whatever status it set.
        return true;
    }
    return false;
}

void add_all_routes(Routes& routes, State& state) {
    add_identity_routes(routes, state);
    add_session_routes(routes, state);
    add_service_routes(routes, state);
    add_stream_routes(routes, state);
    add_storage_routes(routes, state);
    add_page_routes(routes, state);
    add_update_routes(routes, state);
}

}  // namespace standin
