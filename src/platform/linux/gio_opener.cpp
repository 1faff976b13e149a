/*
 * Hands the URL to GIO's default handler and turns a refusal into a failure with GIO's message.
 */
#include "platform/linux/gio_opener.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace vaxel::platform {

Result<void> GioOpener::open_url(std::string_view url) {
    const std::string text(url);
    // c_str() would end at the first NUL, so GIO would receive a shortened URL.
    if (text.find('\0') != std::string::npos) return fail("the URL holds a NUL character");
    GError* raw_error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw_error);
    std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, g_error_free);
    if (!launched) return fail(error && error->message ? error->message : "no application opens this URL");
    return {};
}

}  // namespace vaxel::platform
