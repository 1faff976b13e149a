// The floor the program's start-up and memory are measured against: a bare
// WebKitGTK window that loads one static page from a custom scheme, with the
// program's web-process sandbox, data folders and choice of where to paint.
// Prints "page: loaded" when the page has loaded and "page: painted" once its
// first frame has been painted, like the program's test build.
//
// With --events=<count>, the floor of events reaching the page: once painted,
// its page asks for bursts of <count> events (a fetch on the scheme, as the
// program's page calls a command), the native side hands each payload to the
// page by one script evaluation of its own and answers, and the page times
// each burst from its request to the last delivery. A second kind of burst
// carries all of them in one evaluation. It prints
// "events: <each ms> <one evaluation ms>" (medians of several bursts) and quits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/software_gl.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body><div id=\"root\"><main>Bare window</main></div><script>"
    "requestAnimationFrame(() => requestAnimationFrame(() => webkit.messageHandlers.vaxelPainted.postMessage('painted')));"
    "</script></body></html>";

// The events page: bursts of both kinds, alternated, then the medians.
constexpr const char* kEventsPage = R"(<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Bare</title></head>
<body><div id="root"><main>Bare window</main></div><script>
let delivered = 0, wanted = 0, done = null;
window.__bareDeliver = (payload) => { delivered++; if (delivered === wanted && done) done(); };
async function burst(kind, count) {
  delivered = 0; wanted = count;
  const arrived = new Promise((r) => { done = r; });
  const t = performance.now();
  await (await fetch(`bench://localhost/${kind}?count=${count}`, {cache: "no-store"})).text();
  await arrived;
  return performance.now() - t;
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };
requestAnimationFrame(() => requestAnimationFrame(async () => {
  const count = Number(new URLSearchParams(location.search).get("count"));
  await burst("each", count); await burst("once", count);  // warm-up
  const each = [], once = [];
  for (let round = 0; round < 7; round++) { each.push(await burst("each", count)); once.push(await burst("once", count)); }
  webkit.messageHandlers.vaxelEvents.postMessage(`${median(each).toFixed(2)} ${median(once).toFixed(2)}`);
}));
</script></body></html>)";

WebKitWebView* the_view = nullptr;

// The page's payload i, the same text as the program's benchmark command emits.
std::string payload(unsigned i) {
    return "{\"index\":" + std::to_string(i) + ",\"message\":\"Step " + std::to_string(i) + ": reading filings\"}";
}

// Hands `count` payloads to the page: one evaluation each, or one for all.
void deliver_burst(bool each, unsigned count) {
    std::string all;
    for (unsigned i = 0; i < count; ++i) {
        std::string script = "window.__bareDeliver(" + payload(i) + ");\n";
        if (!each) {
            all += script;
            continue;
        }
        webkit_web_view_evaluate_javascript(the_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
    if (!each)
        webkit_web_view_evaluate_javascript(the_view, all.c_str(), static_cast<gssize>(all.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
}

void finish(WebKitURISchemeRequest* request, const char* text, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(text), static_cast<gssize>(std::strlen(text)), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(text)), type);
    g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/each" || path == "/once") {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* count = std::strstr(uri, "count=");
        deliver_burst(path == "/each", count ? static_cast<unsigned>(std::strtoul(count + 6, nullptr, 10)) : 0);
        finish(request, "null", "application/json");
        return;
    }
    finish(request, path == "/events.html" ? kEventsPage : kPage, "text/html");
}

void print_line(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) print_line("page: loaded");
}

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) { print_line("page: painted"); }

void on_events_measured(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::printf("events: %s\n", text);
    std::fflush(stdout);
    g_free(text);
    gtk_main_quit();
}

// The same data folders and sandbox as the program's web context.
WebKitWebContext* make_context() {
    const std::string data_dir = std::string(g_get_user_data_dir()) + "/bench.vaxel.bare";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/bench.vaxel.bare";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (gchar* bwrap = g_find_program_in_path("bwrap")) {
        g_free(bwrap);
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    }
    // Registered as the program registers its own schemes.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
    webkit_web_context_register_uri_scheme(context, "bench", on_request, nullptr, nullptr);
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own choice of where the engine paints.
    vaxel::platform::paint_on_cpu_without_gpu();
    gtk_init(&argc, &argv);
    std::string page = "bench://localhost/index.html";
    if (argc > 1 && std::strncmp(argv[1], "--events=", 9) == 0) page = std::string("bench://localhost/events.html?count=") + (argv[1] + 9);
    WebKitWebContext* context = make_context();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    g_signal_connect(scripts, "script-message-received::vaxelPainted", G_CALLBACK(on_painted), nullptr);
    webkit_user_content_manager_register_script_message_handler(scripts, "vaxelPainted");
    g_signal_connect(scripts, "script-message-received::vaxelEvents", G_CALLBACK(on_events_measured), nullptr);
    webkit_user_content_manager_register_script_message_handler(scripts, "vaxelEvents");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    the_view = WEBKIT_WEB_VIEW(view);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page.c_str());
    gtk_widget_show_all(window);
    gtk_main();
}
