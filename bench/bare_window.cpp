// The floor the program's start-up and memory are measured against: a bare
// WebKitGTK window that loads one static page from a custom scheme, with the
// program's web-process sandbox and data folders. Prints "page: loaded" when
// the page has loaded and "page: painted" once its first frame has been
// painted, like the program's test build.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body><div id=\"root\"><main>Bare window</main></div><script>"
    "requestAnimationFrame(() => requestAnimationFrame(() => webkit.messageHandlers.vaxelPainted.postMessage('painted')));"
    "</script></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
    g_object_unref(stream);
}

void print_line(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) print_line("page: loaded");
}

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) { print_line("page: painted"); }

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
    webkit_web_context_register_uri_scheme(context, "bench", on_request, nullptr, nullptr);
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = make_context();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    g_signal_connect(scripts, "script-message-received::vaxelPainted", G_CALLBACK(on_painted), nullptr);
    webkit_user_content_manager_register_script_message_handler(scripts, "vaxelPainted");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
}
