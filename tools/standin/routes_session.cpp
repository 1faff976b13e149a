// The service's view of the caller's session: which organization and
// workspace the token acts for, and what it may do.
#include "standin/routes.hpp"

namespace standin {

void add_session_routes(Routes& routes, State& state) {
    routes.get("/v1/session", [&state](const httplib::Request& req, httplib::Response& res, const Captures&) {
        auto user = state.authorized_user(req);
        if (!user) {
            require_auth(state, req, res);
            return;
        }
        Json workspace = user->workspace_uuid.empty() ? Json(nullptr) : Json(user->workspace_uuid);
        send_json(res, 200,
                  Json{{"userId", user->id},
                       {"email", user->email},
                       {"orgUuid", user->org_uuid},
                       {"orgName", user->org_name},
                       {"workspaceUuid", workspace},
                       {"scopeKind", user->scope_kind},
                       {"canRead", user->can_read},
                       {"canWrite", user->can_write}});
    });
}

}  // namespace standin
