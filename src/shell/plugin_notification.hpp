#pragma once
// The notification plug-in: "plugin:notification|is_permission_granted"
// (true: the desktop asks no permission of its programs),
// "plugin:notification|request_permission" ("granted") and
// "plugin:notification|notify" with {options: {title, body}}, shown by the
// desktop's notification service. A missing service is an error answer the
// page can log, never a crash.
#include <memory>
#include <string_view>

#include "platform/notifier.hpp"

namespace vaxel {

class PluginRegistry;

void add_notification_plugin(PluginRegistry& registry, std::shared_ptr<platform::Notifier> notifier);

}  // namespace vaxel
