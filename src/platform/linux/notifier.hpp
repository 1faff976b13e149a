#pragma once
// Desktop notifications: a call of org.freedesktop.Notifications on the
// session bus. Each call goes to whichever process owns the name at that
// moment, so a notification service that restarts between two notifications
// loses neither. Without a session bus or a notification service, notify()
// answers the bus's error text; it never crashes.
#include <string>

#include "platform/notifier.hpp"

namespace vaxel::platform {

// The body as the service should show it: services that read markup in the
// body get "&", "<" and ">" escaped, so a report's name is shown as written.
std::string notification_body(std::string_view body, bool service_reads_markup);

class DesktopNotifier final : public Notifier {
public:
    // `app_name`: the program's name as the desktop shows it.
    explicit DesktopNotifier(std::string app_name);

    Result<void> notify(std::string_view title, std::string_view body) override;

private:
    std::string app_name_;
};

}  // namespace vaxel::platform
