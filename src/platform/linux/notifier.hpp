#pragma once
// Desktop notifications through libnotify (the org.freedesktop.Notifications
// service on the session bus). Without a session bus or a notification
// service, notify() answers the bus's error text; it never crashes.
#include <memory>
#include <mutex>
#include <string>

#include "shell/plugin_notification.hpp"

typedef struct _GMainContext GMainContext;

namespace vaxel::platform {

class LibnotifyNotifier final : public Notifier {
public:
    // `app_name`: the program's name as the desktop shows it.
    explicit LibnotifyNotifier(std::string app_name);
    ~LibnotifyNotifier() override;

    Result<void> notify(std::string_view title, std::string_view body) override;

private:
    std::string app_name_;
    std::mutex mutex_;  // libnotify keeps process-wide state; one caller at a time
    // libnotify's bus proxy is bound to the context current when it was made;
    // a context of our own (drained after each call) keeps its signals out of
    // whichever thread happens to call first.
    GMainContext* context_ = nullptr;
};

}  // namespace vaxel::platform
