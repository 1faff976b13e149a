#include "api/request.hpp"
#include "api/service_command.hpp"

namespace vaxel {

// GET requests always wait the helper's fixed 60 seconds; only POSTs choose.
Result<Json> send_service_request(AppHandle& app, const ServiceRequest& request) {
    if (request.method == ServiceMethod::Get) return api_get(app, request.path, request.query);
    return api_post_with_timeout(app, request.path, request.body, request.timeout);
}

}  // namespace vaxel
