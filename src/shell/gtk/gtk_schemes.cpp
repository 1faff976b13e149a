// The page's origin (vaxel-app://localhost), served from the embedded assets,
// and the command channel (ipc://localhost/<command>), answered through the router.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "build_settings.hpp"
#include "core/json_read.hpp"
#include "core/percent_decode.hpp"
#include "shell/asset_provider.hpp"
#include "shell/gtk/gtk_app.hpp"

namespace vaxel::gtk {
namespace {

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};

void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string body,
            std::initializer_list<std::pair<const char*, std::string>> headers) {
    auto* bytes = new std::string(std::move(body));
    GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
    g_bytes_unref(data);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name, value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Whether an address is on the page's own origin (its scheme and host).
bool same_origin(const char* uri) {
    const std::string prefix = std::string(kPageOrigin) + "/";
    return uri && (std::strncmp(uri, prefix.c_str(), prefix.size()) == 0 || std::strcmp(uri, kPageOrigin) == 0);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<GtkApp*>(data);
    // Only the page's own host is served.
    if (!same_origin(webkit_uri_scheme_request_get_uri(request))) return finish(request, 404, "text/plain", "not found", {});
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto& csp = app->context().app_config.security.csp;
    auto answer = serve_asset(app->context().assets, path ? path : "/",
                              csp.empty() ? std::nullopt : std::optional<std::string_view>(csp));
    if (!answer) return finish(request, 404, "text/plain", "not found", {});
#if VAXEL_TEST_BUILD
    // The whole-program tests see which of the page's files were asked for, and when.
    std::printf("page asset: %s\n", path ? path : "/");
    std::fflush(stdout);
#endif
    std::string body(answer->body.begin(), answer->body.end());
    if (answer->content_security_policy)
        finish(request, 200, answer->content_type, std::move(body),
               {{"Content-Security-Policy", *answer->content_security_policy}});
    else
        finish(request, 200, answer->content_type, std::move(body), {});
}

std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    std::unique_ptr<GInputStream, GObjectUnref> stream(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return body;
    char buf[16384];
    for (;;) {
        const gssize n = g_input_stream_read(stream.get(), buf, sizeof buf, nullptr, nullptr);
        if (n <= 0) break;
        body.append(buf, static_cast<std::size_t>(n));
    }
    return body;
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<GtkApp*>(data);
    // The browser sets Origin and the page cannot forge it: it is the only gate.
    // Anything else is refused before its body is read.
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    if (!origin || std::strcmp(origin, kPageOrigin) != 0) return finish(request, 403, "text/plain", "forbidden", {});

    const std::pair<const char*, std::string> allow_origin{"Access-Control-Allow-Origin", kPageOrigin};
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0)
        return finish(request, 405, "text/plain", "method not allowed", {allow_origin});

    if (app->quitting()) return finish(request, 503, "text/plain", "the program is closing", {allow_origin});

    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string name = percent_decode(path && *path == '/' ? path + 1 : (path ? path : ""));
    const std::string body = read_body(request);
    std::optional<Json> args;
    if (body.empty()) {
        args = Json::object();
    } else {
        args = parse_json(body);
    }

    g_object_ref(request);
    IpcCall call{
        .name = std::move(name),
        .args = std::move(args),
        .local_origin = true,
        .window_label = "main",
        .webview_label = "main",
        .respond =
            [app, request](IpcAnswer answer) {
                // Answers may come from any thread; the request is finished on the main one.
                app->post_to_main([request, answer = std::move(answer)]() mutable {
                    finish(request, answer.ok ? 200 : 400, "application/json", std::move(answer.json),
                           {{"Access-Control-Allow-Origin", kPageOrigin}});
                    g_object_unref(request);
                });
            },
    };
    route_ipc_call(app->services(), std::move(call));
}

bool web_address(const char* uri) {
    return uri && (g_ascii_strncasecmp(uri, "https:", 6) == 0 || g_ascii_strncasecmp(uri, "http:", 5) == 0);
}

// Navigations: WebKit names no frame here (every iframe's name reads null too),
// so this stage admits the page's own origin and web addresses, which the
// policy's frame-src narrows to the payment provider's frames (and whatever
// their nested card-verification frames load), and refuses every other scheme
// (about:blank, about:srcdoc, data:, file:). The window's own document is
// kept on the page's origin where its loads start (keep_page_in_window) and
// again at the response stage, which knows the frame.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // External links belong to the system browser, through the program's own command.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (same_origin(uri) || web_address(uri)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !same_origin(uri)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// Load signals speak of the window's own document only. One that starts for
// another origin is stopped before anything answers: the page stays as it was
// (nothing replaces it, not even when the address never answers).
void keep_page_in_window(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED && !same_origin(webkit_web_view_get_uri(view))) webkit_web_view_stop_loading(view);
}

// The engine's own error page never takes the window for a foreign address.
gboolean hide_foreign_failure(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer) {
    return same_origin(uri) ? FALSE : TRUE;
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, GtkApp& app) {
    webkit_web_context_register_uri_scheme(context, kPageScheme, on_page_request, &app, nullptr);
}

void register_ipc_scheme(WebKitWebContext* context, GtkApp& app) {
    webkit_web_context_register_uri_scheme(context, kIpcScheme, on_ipc_request, &app, nullptr);
}

void guard_navigation(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(keep_page_in_window), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(hide_foreign_failure), nullptr);
}

}  // namespace vaxel::gtk
