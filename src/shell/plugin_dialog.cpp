/*
 * Serves the page's request for a file-open dialog. The arguments are checked first, and a bad
 * call is answered at once without a dialog; otherwise a task runs the dialog on the blocking
 * pool, records the chosen paths and then answers. Each way through the handler calls respond
 * once, as IpcCall requires.
 */
#include "shell/plugin_dialog.hpp"

#include "core/app_handle.hpp"
#include "core/args.hpp"
#include "core/reply.hpp"
#include "platform/picked_files.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

constexpr std::string_view kCommand = "open";

// A missing key and a null both give an empty string, which the options take as the chooser's own
// default. Any other type is an error that names the key.
Result<std::string> optional_text(const Json& options, const char* key) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::string();
    if (!it->is_string()) return fail(invoke_error_text("options", kCommand, std::string(key) + " must be a string"));
    return it->get<std::string>();
}

// One malformed filter or extension fails the whole call, so no partial list reaches the dialog. A
// missing or null list means no filters, and an empty extensions list is accepted.
Result<std::vector<FileFilter>> read_filters(const Json& options) {
    std::vector<FileFilter> filters;
    auto it = options.find("filters");
    if (it == options.end() || it->is_null()) return filters;
    const auto bad = [] { return fail(invoke_error_text("options", kCommand, "filters must be a list of {name, extensions}")); };
    if (!it->is_array()) return bad();
    for (const Json& f : *it) {
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
            !f["extensions"].is_array()) {
            return bad();
        }
        FileFilter filter{f["name"].get<std::string>(), {}};
        for (const Json& ext : f["extensions"]) {
            if (!ext.is_string()) return bad();
            filter.extensions.push_back(ext.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace

// A call with raw bytes has no arguments and fails, but an object whose "options" is missing or
// null is valid and gives the defaults.
Result<OpenDialogOptions> parse_open_dialog_args(const std::optional<Json>& args) {
    OpenDialogOptions out;
    if (!args || !args->is_object()) return fail(invoke_error_text("options", kCommand, "expected an object"));
    auto it = args->find("options");
    if (it == args->end() || it->is_null()) return out;
    if (!it->is_object()) return fail(invoke_error_text("options", kCommand, "expected an object"));
    const Json& options = *it;
    if (auto m = options.find("multiple"); m != options.end() && !m->is_null()) {
        if (!m->is_boolean()) return fail(invoke_error_text("options", kCommand, "multiple must be a boolean"));
        out.multiple = m->get<bool>();
    }
    auto filters = read_filters(options);
    if (!filters) return fail(filters.error());
    out.filters = std::move(*filters);
    auto title = optional_text(options, "title");
    if (!title) return fail(title.error());
    out.title = std::move(*title);
    auto default_path = optional_text(options, "defaultPath");
    if (!default_path) return fail(default_path.error());
    out.default_path = std::move(*default_path);
    return out;
}

// With "/a" and "/b" picked, `multiple` gives the list of both, and otherwise the answer is "/a"
// alone. A single pick with `multiple` is still a list of one.
Json open_dialog_answer(const std::vector<std::string>& paths, bool multiple) {
    if (paths.empty()) return nullptr;
    if (!multiple) return paths.front();
    Json list = Json::array();
    for (const auto& p : paths) list.push_back(p);
    return list;
}

void add_dialog_plugin(PluginRegistry& registry, std::shared_ptr<OpenDialog> dialog) {
    registry.add("plugin:dialog|open", [dialog](ShellServices& shell, IpcCall call) {
        auto options = parse_open_dialog_args(call.args);
        if (!options) return call.respond(ipc_error(options.error()));
        AppHandle& app = shell.app;
        // The handle is captured by reference and must outlive the task; the dialog is shared, and
        // the options and the call move in.
        app.spawn_task([&app, dialog, options = std::move(*options), call = std::move(call)]() mutable {
            // This error is what the page gets if the blocking step returns without having run the
            // dialog.
            Result<std::vector<std::string>> picked = fail("the file dialog did not run");
            app.run_blocking([&] { picked = dialog->open_file_dialog(options); });
            if (!picked) return call.respond(ipc_error(picked.error()));
            // Cut before recording, so a path the page is not told about is not recorded either:
            // three paths for a single pick leave only the first.
            if (!options.multiple && picked->size() > 1) picked->resize(1);
            // Recorded before the page can see them, so an upload that follows
            // at once finds them.
            if (auto registry = app.platform().picked_files)
                for (const auto& path : *picked) registry->add(path);
            call.respond(ipc_ok(reply_json(open_dialog_answer(*picked, options.multiple))));
        });
    });
}

}  // namespace vaxel
