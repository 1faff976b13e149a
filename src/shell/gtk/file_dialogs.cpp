/*
 * Shows GTK's native open and save dialogs for callers on worker threads. The worker queues a job
 * on the main loop and blocks; the job builds and shows the dialog, and its response signal later
 * reads the choice and wakes the worker through a Handoff. This needs a running main loop, so
 * calls from the thread that owns it are turned away.
 */
#include "shell/gtk/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "core/file_name.hpp"
#include "shell/plugin_dialog_script.hpp"

namespace vaxel::gtk {
namespace {

// One dialog's outcome, handed from the main thread to the waiting worker.
template <class T>
struct Handoff {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> value;

    // Storing under the lock means the waiter can't check for the value, miss it and then sleep
    // through the notification.
    void put(T v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
        cv.notify_all();
    }
    // Returns at once if the value is already there, and goes back to sleep on a spurious wake-up.
    // The value is moved out, so take it once.
    T take() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return value.has_value(); });
        return std::move(*value);
    }
};

// Runs `start` on the main thread; it must eventually call the answer it is given.
template <class T>
T on_main_thread(std::function<void(std::function<void(T)>)> start) {
    // Shared between both threads: the worker may return from take() while the main thread is
    // still inside put(), so the Handoff can't live on the worker's stack.
    auto handoff = std::make_shared<Handoff<T>>();
    // On the heap because GLib carries just a raw pointer; the destroy callback given below
    // deletes it after its single run.
    auto* job = new std::function<void()>([handoff, start = std::move(start)] {
        start([handoff](T value) { handoff->put(std::move(value)); });
    });
    // Always through the main loop's queue: g_main_context_invoke would run
    // the job right here whenever the loop is between turns.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    // Waits without a time limit. The job itself ends as soon as the dialog is shown, and the
    // value arrives when the user answers.
    return handoff->take();
}

// The program's window, for the dialog to stay above it.
GtkWindow* parent_window() {
    // The list belongs to the caller but the windows in it do not, so only the list is freed.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* chosen = nullptr;
    for (GList* w = windows; w; w = w->next) {
        auto* window = GTK_WINDOW(w->data);
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !gtk_widget_get_visible(GTK_WIDGET(window)))
            continue;
        // The first visible window is the fallback and an active one replaces it. With no visible
        // window the result is null and the dialog has no parent.
        if (!chosen || gtk_window_is_active(window)) chosen = window;
    }
    g_list_free(windows);
    return chosen;
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* f = files; f; f = f->next) {
        // A file without a local path gives null here and is left out of the result.
        if (char* path = g_file_get_path(G_FILE(f->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    // GTK hands over both the list and a reference to each file, so both are released.
    g_slist_free_full(files, g_object_unref);
    return paths;
}

std::optional<std::string> chosen_location(GtkFileChooser* chooser) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (!file) return std::nullopt;
    char* text = g_file_get_path(file);
    // A place without a local path is reported by its URI instead.
    if (!text) text = g_file_get_uri(file);
    std::optional<std::string> out;
    if (text) out = text;
    g_free(text);
    g_object_unref(file);
    return out;
}

// Shows the dialog, and on its answer hands `read(chooser)` (or `cancelled`) on.
template <class T>
void show(GtkFileChooserNative* dialog, std::function<T(GtkFileChooser*)> read, T cancelled,
          std::function<void(T)> answer) {
    // What the response handler needs after show() has returned, which happens long before the
    // user answers.
    struct Pending {
        std::function<T(GtkFileChooser*)> read;
        T cancelled;
        std::function<void(T)> answer;
    };
    auto* pending = new Pending{std::move(read), std::move(cancelled), std::move(answer)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         auto* p = static_cast<Pending*>(data);
                         // Any response other than accept, such as closing the dialog, counts as
                         // cancelled. The chooser must be read before the unref below, which drops
                         // the reference held since the dialog's creation.
                         p->answer(response == GTK_RESPONSE_ACCEPT ? p->read(GTK_FILE_CHOOSER(d)) : p->cancelled);
                         delete p;
                         g_object_unref(d);
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// True while the calling thread owns the default main context, as the window's thread does when
// its loop is running a callback.
bool on_main_thread_now() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace

// Makes the filter match either case of ASCII letters: "mp3" becomes "*.[mM][pP]3". Characters
// with no case are copied unchanged.
std::string extension_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

Result<std::vector<std::string>> GtkFileDialogs::open_file_dialog(const OpenDialogOptions& options) {
    // Waiting here on the main thread would stop the very loop that runs the dialog.
    if (on_main_thread_now()) return fail("the file dialog must not be opened from the window's thread");
    // The options are captured by copy, so the queued job does not depend on the caller's
    // reference.
    return on_main_thread<std::vector<std::string>>([options](std::function<void(std::vector<std::string>)> answer) {
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            options.title.empty() ? "Open" : options.title.c_str(), parent_window(), GTK_FILE_CHOOSER_ACTION_OPEN,
            nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_select_multiple(chooser, options.multiple);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        for (const auto& f : options.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_pattern(ext).c_str());
            // The chooser takes over the filter's floating reference, so there is no unref here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        if (!options.default_path.empty()) {
            // A folder becomes the starting folder; any other path is handed over as the file to
            // select.
            if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR))
                gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
            else
                gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
        }
        // Cancelling gives an empty list, not an error.
        show<std::vector<std::string>>(dialog, chosen_paths, {}, std::move(answer));
    });
}

std::optional<std::string> GtkFileDialogs::save_file_dialog(std::string_view suggested_name) {
    // Gives the same empty result as a cancelled dialog, since the return type has no room for a
    // message.
    if (on_main_thread_now()) return std::nullopt;
    // Only "/" separates here: a backslash is an ordinary character of a Linux file name.
    const std::string name = bare_file_name(suggested_name, "/");
    return on_main_thread<std::optional<std::string>>([name](std::function<void(std::optional<std::string>)> answer) {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new("Save", parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        // An empty name is not set, so the dialog's name field keeps its own default.
        if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
        show<std::optional<std::string>>(dialog, chosen_location, std::nullopt, std::move(answer));
    });
}

FileDialogs make_file_dialogs() {
#if VAXEL_TEST_BUILD
    // A variable that is set but empty counts as unset, and the real dialogs are used.
    if (const char* script = std::getenv(kDialogScriptVariable); script && *script) {
        auto scripted = std::make_shared<ScriptedDialogs>(script);
        return {scripted, scripted};
    }
#endif
    // One object serves both the open and the save role, and the two members share its ownership.
    auto dialogs = std::make_shared<GtkFileDialogs>();
    return {dialogs, dialogs};
}

}  // namespace vaxel::gtk
