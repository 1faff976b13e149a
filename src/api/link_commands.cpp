// Outside links: opening them in the user's browser, and previews of cited pages.
#include <fmt/format.h>

#include "api/commands.hpp"
#include "api/link_preview.hpp"
#include "core/app_handle.hpp"
#include "core/reply.hpp"
#include "net/url.hpp"
#include "platform/opener.hpp"

namespace vaxel {
namespace {

// Only ordinary web addresses leave the application. The browser gets the
// page's own text (not the parser's normal form), as one argument.
Result<std::string> open_external(AppHandle& app, const Args& args) {
    const std::string& url = args.text("url");
    auto parsed = net::parse_url(url);
    if (!parsed) return fail("not a valid URL");
    if (parsed->scheme != "http" && parsed->scheme != "https") {
        return fail(fmt::format("refusing to open a {} link", parsed->scheme));
    }
    auto& opener = app.platform().opener;
    if (!opener) return fail("no browser opener is available");
    if (auto opened = opener->open_url(url); !opened) return fail(opened.error());
    return reply_null();
}

Result<std::string> link_preview(AppHandle& app, const Args& args) {
    const std::string& url = args.text("url");
    std::string host = preview_host(url);
    if (auto cached = preview_cache().lookup(url)) return reply_record(serialize_link_preview(*cached));

    PreviewFetchOptions options{
        .user_agent = preview_user_agent(app.settings().site_url),
        .timeout = kPreviewTimeout,
        .extra_root_pem = app.settings().extra_ca_pem,
    };
    auto preview = fetch_link_preview(url, std::move(host), options);
    if (!preview) return fail(preview.error());
    preview_cache().store(url, *preview);
    return reply_record(serialize_link_preview(*preview));
}

}  // namespace

std::vector<CommandSpec> link_commands() {
    return {
        {"open_external", Mode::Task, {{"url", ArgKind::Text}}, open_external},
        {"link_preview", Mode::Task, {{"url", ArgKind::Text}}, link_preview},
    };
}

}  // namespace vaxel
