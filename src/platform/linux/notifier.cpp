#include "platform/linux/notifier.hpp"

#include <libnotify/notify.h>

namespace vaxel::platform {
namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(std::string app_name)
    : app_name_(std::move(app_name)), context_(g_main_context_new()) {}

LibnotifyNotifier::~LibnotifyNotifier() { g_main_context_unref(context_); }

Result<void> LibnotifyNotifier::notify(std::string_view title, std::string_view body) {
    std::lock_guard lock(mutex_);
    g_main_context_push_thread_default(context_);
    Result<void> result;
    if (!notify_is_initted() && !notify_init(app_name_.c_str())) {
        result = fail("notification failed: the notification library could not start");
    } else {
        const std::string summary(title), text(body);
        std::unique_ptr<NotifyNotification, GObjectUnref> n(
            notify_notification_new(summary.c_str(), text.empty() ? nullptr : text.c_str(), nullptr));
        GError* raw = nullptr;
        if (!notify_notification_show(n.get(), &raw)) {
            std::unique_ptr<GError, GErrorFree> error(raw);
            result = fail(std::string("notification failed: ") + (error ? error->message : "unknown error"));
        }
    }
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    return result;
}

}  // namespace vaxel::platform
