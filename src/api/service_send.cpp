#include "api/request.hpp"
#include "api/service_command.hpp"

namespace vaxel {

// GET requests always wait the helper's fixed 60 seconds; only POSTs choose.
Result<std::string> send_service_request(AppHandle& app, const ServiceRequest& request) {
    if (request.method == ServiceMethod::Get) return api_get_reply(app, request.path, request.query);
    return api_post_reply(app, request.path, request.body, request.timeout);
}

}  // namespace vaxel
