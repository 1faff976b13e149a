#pragma once
// The notification plug-in: "plugin:notification|is_permission_granted"
// (true: the desktop asks no permission of its programs),
// "plugin:notification|request_permission" ("granted") and
// "plugin:notification|notify" with {options: {title, body}}, shown by the
// desktop's notification service. A missing service is an error answer the
// page can log, never a crash.
#include <memory>
#include <string_view>

#include "lib/result.hpp"

namespace vaxel {

class PluginRegistry;

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows one notification; may block briefly on the session bus.
    virtual Result<void> notify(std::string_view title, std::string_view body) = 0;
};

void add_notification_plugin(PluginRegistry& registry, std::shared_ptr<Notifier> notifier);

}  // namespace vaxel
