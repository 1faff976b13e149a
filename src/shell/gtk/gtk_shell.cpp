#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cstdio>

#include "build_settings.hpp"
#include "shell/gtk/gtk_app.hpp"

namespace vaxel::gtk {
namespace {

constexpr std::chrono::seconds kQuitLimit{10};

}  // namespace

GtkShell::GtkShell(int argc, char** argv, Platform platform) : args_(argv, argv + argc), platform_(std::move(platform)) {
#if VAXEL_TEST_BUILD
    options_.automation = std::find(args_.begin() + 1, args_.end(), "--automation") != args_.end();
#endif
}

Result<void> GtkShell::build(AppContext context, const Dispatcher& commands) {
    g_set_prgname(context.app_config.identifier.c_str());
    g_set_application_name(context.app_config.product_name.c_str());
    app_ = std::make_unique<GtkApp>(std::move(context), auth_ ? std::move(auth_) : std::make_unique<AuthState>(), args_,
                                    options_, platform_, commands);
    // The plug-ins first, in order: a second copy ends in the first of them,
    // before the display is opened.
    for (auto& plugin : plugins_)
        if (auto ok = plugin.initialize(*app_); !ok) return fail(plugin.name + ": " + ok.error());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    return {};
}

int GtkShell::run_event_loop() {
    // The window first, so the page loads while the set-up step runs.
    app_->open_main_window();
    if (setup_) {
        if (auto ok = setup_(*app_); !ok) {
            std::fprintf(stderr, "vaxel: error during app setup: %s\n", ok.error().c_str());
            return kStartupFailure;
        }
    }
    // Terminating the program takes the same road as closing its window.
    for (const int signal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(signal, +[](gpointer app) -> gboolean {
            static_cast<GtkApp*>(app)->begin_quit();
            return G_SOURCE_REMOVE;  // a second signal ends the program at once
        }, app_.get());
    }
    gtk_main();

    // In order: no new calls, running requests cancelled, workers ended, then
    // the program's objects go. A worker that cannot end (a dialog waiting on
    // the loop that has stopped) leaves the process to end without them.
    if (!app_->quit(kQuitLimit)) {
        std::fprintf(stderr, "vaxel: quitting with work still running\n");
        std::fflush(nullptr);
        std::_Exit(0);
    }
    app_.reset();
#if VAXEL_TEST_BUILD
    std::printf("shell: stopped\n");
    std::fflush(stdout);
#endif
    return 0;
}

}  // namespace vaxel::gtk
