/*
 * Shows a notification through two blocking calls on the session bus: one asks whether the service
 * reads markup, the other sends the text, escaped to match. The unique_ptr deleters release each
 * GLib object on every return path. A bus or service error becomes a failed Result.
 */
#include "platform/linux/notifier.hpp"

#include <gio/gio.h>

#include <memory>

namespace vaxel::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Applies to each call; notify makes two, so a silent service can hold the caller for about 20
// seconds.
constexpr int kCallTimeoutMs = 10000;

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Reply = std::unique_ptr<GVariant, GVariantUnref>;

// One synchronous call of the notification service; the bus routes it to the current owner.
Result<Reply> call(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply_type) {
    GError* raw = nullptr;
    Reply reply(g_dbus_connection_call_sync(bus, kService, kPath, kService, method, parameters, reply_type,
                                            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
    if (!reply) {
        std::unique_ptr<GError, GErrorFree> error(raw);
        return fail(std::string("notification failed: ") + (error ? error->message : "unknown error"));
    }
    return reply;
}

bool reads_markup(GDBusConnection* bus) {
    auto caps = call(bus, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"));
    // A failed query counts as "no markup" and the notification is still tried; a lasting fault
    // then shows up in the Notify call.
    if (!caps) return false;
    GVariantIter* iter = nullptr;
    g_variant_get(caps->get(), "(as)", &iter);
    bool markup = false;
    // "&s" lends a pointer into the reply instead of copying, so caps must outlive the loop.
    for (const gchar* cap = nullptr; g_variant_iter_next(iter, "&s", &cap);) markup = markup || std::string_view(cap) == "body-markup";
    g_variant_iter_free(iter);
    return markup;
}

}  // namespace

std::string notification_body(std::string_view body, bool service_reads_markup) {
    if (!service_reads_markup) return std::string(body);
    std::string out;
    out.reserve(body.size());
    // One pass over the input, so added entities are not escaped again: "A<B & C" becomes "A&lt;B
    // &amp; C".
    for (const char c : body) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

DesktopNotifier::DesktopNotifier(std::string app_name) : app_name_(std::move(app_name)) {}

Result<void> DesktopNotifier::notify(std::string_view title, std::string_view body) {
    GError* raw = nullptr;
    std::unique_ptr<GDBusConnection, GObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) {
        std::unique_ptr<GError, GErrorFree> error(raw);
        return fail(std::string("notification failed: ") + (error ? error->message : "no session bus"));
    }
    const std::string summary(title);
    const std::string text = notification_body(body, reads_markup(bus.get()));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const gchar* const no_actions[] = {nullptr};
    // g_variant_new consumes the hints builder, and the bus call takes over the floating result,
    // so neither is released here. The 0 replaces no earlier notification, and -1 leaves the
    // expiry to the service.
    GVariant* parameters = g_variant_new("(susss^asa{sv}i)", app_name_.c_str(), 0u, "", summary.c_str(), text.c_str(),
                                         no_actions, &hints, -1);
    auto shown = call(bus.get(), "Notify", parameters, G_VARIANT_TYPE("(u)"));
    if (!shown) return fail(shown.error());
    return {};
}

}  // namespace vaxel::platform
